/* The POSIX mutex of libSystem as macOS lays it out: a signature word then
   opaque state, 64 bytes on 64-bit targets and 44 on i386; the static
   initialiser is the
   signature 0x32AAABA7 with the rest zero. pthread_main_np: whether the
   caller is the main thread. Only for the build without
   Apple's SDK (see ../../README.md). */
#ifndef VH_SYSROOT_PTHREAD_H
#define VH_SYSROOT_PTHREAD_H

#include <sys/types.h>

typedef struct {
  long __sig;
#if defined(__LP64__)
  char __opaque[56];
#else
  char __opaque[40];
#endif
} pthread_mutex_t;

#define _PTHREAD_MUTEX_SIG_init 0x32AAABA7
#define PTHREAD_MUTEX_INITIALIZER {_PTHREAD_MUTEX_SIG_init, {0}}

#ifdef __cplusplus
extern "C" {
#endif

int pthread_mutex_lock(pthread_mutex_t *mutex);
int pthread_mutex_unlock(pthread_mutex_t *mutex);
int pthread_mutex_trylock(pthread_mutex_t *mutex);
int pthread_atfork(void (*prepare)(void), void (*parent)(void), void (*child)(void));
/* Non-zero when the caller runs on the process's main thread. */
int pthread_main_np(void);

#ifdef __cplusplus
}
#endif

#endif
