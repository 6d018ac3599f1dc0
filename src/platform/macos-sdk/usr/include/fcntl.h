/* open(2) as macOS declares it, with macOS's flag values (not Linux's).
   Only for the build without Apple's SDK (see ../../README.md). */
#ifndef VH_SYSROOT_FCNTL_H
#define VH_SYSROOT_FCNTL_H

#include <sys/types.h>

#define O_RDONLY 0x0000
#define O_NONBLOCK 0x0004
#define O_CLOEXEC 0x01000000

#ifdef __cplusplus
extern "C" {
#endif

int open(const char *path, int flags, ...);

#ifdef __cplusplus
}
#endif

#endif
