/* gettimeofday(2) as macOS declares it: tv_usec is a 32-bit
   suseconds_t on macOS. Only for the build without Apple's SDK (see
   ../../../README.md). */
#ifndef VH_SYSROOT_SYS_TIME_H
#define VH_SYSROOT_SYS_TIME_H

#include <sys/types.h>

struct timeval {
  long tv_sec;     /* time_t */
  int32_t tv_usec; /* suseconds_t */
};

#ifdef __cplusplus
extern "C" {
#endif

int gettimeofday(struct timeval *now, void *timezone);

#ifdef __cplusplus
}
#endif

#endif
