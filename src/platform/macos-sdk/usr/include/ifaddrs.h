/* getifaddrs(3) as macOS declares it. Only for the build without Apple's
   SDK (see ../../README.md). */
#ifndef VH_SYSROOT_IFADDRS_H
#define VH_SYSROOT_IFADDRS_H

#include <sys/types.h>

struct sockaddr;

struct ifaddrs {
  struct ifaddrs *ifa_next;
  char *ifa_name;
  unsigned int ifa_flags;
  struct sockaddr *ifa_addr;
  struct sockaddr *ifa_netmask;
  struct sockaddr *ifa_dstaddr;
  void *ifa_data;
};

#ifdef __cplusplus
extern "C" {
#endif

int getifaddrs(struct ifaddrs **list);
void freeifaddrs(struct ifaddrs *list);

#ifdef __cplusplus
}
#endif

#endif
