/* The system types of libSystem the macOS library uses, with macOS's widths
   (x86_64, arm64 and i386). Only for the build without Apple's SDK (see
   ../../../README.md). */
#ifndef VH_SYSROOT_SYS_TYPES_H
#define VH_SYSROOT_SYS_TYPES_H

#include <stddef.h>
#include <stdint.h>

typedef int32_t pid_t;
typedef uint32_t uid_t;
typedef long ssize_t;
typedef uint8_t u_char;
typedef uint16_t u_short;
typedef char *caddr_t;

#endif
