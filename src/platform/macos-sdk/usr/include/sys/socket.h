/* Socket addresses as macOS lays them out (BSD: a length byte first, then a
   one-byte family), and the families the macOS library looks at. Only for
   the build without Apple's SDK (see ../../../README.md). */
#ifndef VH_SYSROOT_SYS_SOCKET_H
#define VH_SYSROOT_SYS_SOCKET_H

#include <sys/types.h>

typedef uint8_t sa_family_t;

struct sockaddr {
  uint8_t sa_len;
  sa_family_t sa_family;
  char sa_data[14];
};

#define AF_INET 2
#define AF_LINK 18
#define AF_INET6 30

#endif
