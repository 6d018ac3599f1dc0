/* The scheduler call of libSystem the macOS library makes, as macOS
   declares it. Only for the build without Apple's SDK (see ../../README.md). */
#ifndef VH_SYSROOT_SCHED_H
#define VH_SYSROOT_SCHED_H

#ifdef __cplusplus
extern "C" {
#endif

int sched_yield(void);

#ifdef __cplusplus
}
#endif

#endif
