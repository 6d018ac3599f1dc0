/* The descriptor and process calls of libSystem the macOS library makes, as
   macOS declares them. Only for the build without Apple's SDK (see
   ../../README.md). */
#ifndef VH_SYSROOT_UNISTD_H
#define VH_SYSROOT_UNISTD_H

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

ssize_t read(int fd, void *buffer, size_t count);
int close(int fd);
pid_t getpid(void);
uid_t getuid(void);

#ifdef __cplusplus
}
#endif

#endif
