// The oldest glibc a shipped Linux library loads on: 2.17 (on arm64, whose
// first glibc it is; older on the other machines), checked by
// tests/binaries/elf/check_glibc_floor.sh.
//
// Built against a newer glibc, a call binds to the newest version of its
// function, and the loader refuses the library where that version is
// missing. glibc 2.34 moved the dynamic-loading functions from libdl into
// libc under new versions (dlopen@GLIBC_2.34 and so on), keeping the old
// versions for programs built before. This header, read before every source
// of a library built to the floor (CMake's vh_glibc_floor passes it with
// -include), binds them to the versions every glibc has had since the
// machine's first: its libdl's. The library also names libdl.so.2 among the
// libraries it needs, where older glibc defines them (and where newer glibc
// keeps a library of that name for such programs).
//
// The functions with such versions on these machines that the libraries
// and the floor programs call are the ones below; a call to another new
// one fails the check, and its version goes here.
#pragma once

#if defined(__linux__)

// VH_GLIBC_FIRST_VERSION: the machine's first glibc version, which its
// first dl functions and __libc_start_main carry.
#if defined(__x86_64__)
#define VH_GLIBC_FIRST_VERSION "GLIBC_2.2.5"
#define VH_GLIBC_DLOPEN_VERSION VH_GLIBC_FIRST_VERSION
#elif defined(__i386__)
// dlopen@GLIBC_2.0 is the first dlopen, without the flags 2.1 added.
#define VH_GLIBC_FIRST_VERSION "GLIBC_2.0"
#define VH_GLIBC_DLOPEN_VERSION "GLIBC_2.1"
#elif defined(__aarch64__)
#define VH_GLIBC_FIRST_VERSION "GLIBC_2.17"
#define VH_GLIBC_DLOPEN_VERSION VH_GLIBC_FIRST_VERSION
#elif defined(__arm__)
#define VH_GLIBC_FIRST_VERSION "GLIBC_2.4"
#define VH_GLIBC_DLOPEN_VERSION VH_GLIBC_FIRST_VERSION
#else
#error "no glibc floor for this machine: add its first versions of the dl functions"
#endif

__asm__(".symver dlopen, dlopen@" VH_GLIBC_DLOPEN_VERSION);
__asm__(".symver dlsym, dlsym@" VH_GLIBC_FIRST_VERSION);
__asm__(".symver dlclose, dlclose@" VH_GLIBC_FIRST_VERSION);
__asm__(".symver dlerror, dlerror@" VH_GLIBC_FIRST_VERSION);
__asm__(".symver dladdr, dladdr@" VH_GLIBC_FIRST_VERSION);

// glibc 2.34 also moved the thread library into libc under new versions:
// pthread_mutex_trylock is bound to its first version, which glibc before
// 2.34 defines in libpthread.so.0 (also named among the needed libraries).
__asm__(".symver pthread_mutex_trylock, pthread_mutex_trylock@" VH_GLIBC_FIRST_VERSION);

// fstat became a function of its own in glibc 2.33; before, <sys/stat.h>
// made it a call of __fxstat with the layout version of struct stat, which
// every glibc still offers under its first version. The library's fstat
// calls go there.
#include <sys/stat.h>
#if defined(__x86_64__)
#define VH_STAT_VERSION 1
#elif defined(__i386__) || defined(__arm__)
#define VH_STAT_VERSION 3
#elif defined(__aarch64__)
#define VH_STAT_VERSION 0
#endif
#ifdef __cplusplus
extern "C"
#endif
int __fxstat(int version, int fd, struct stat *status);
__asm__(".symver __fxstat, __fxstat@" VH_GLIBC_FIRST_VERSION);
#define fstat(fd, status) __fxstat(VH_STAT_VERSION, (fd), (status))

#endif
