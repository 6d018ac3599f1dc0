/* The POSIX mutex of libSystem as macOS lays it out on 64-bit targets: 64
   bytes, a signature word then opaque state; the static initialiser is the
   signature 0x32AAABA7 with the rest zero. Only for the build without
   Apple's SDK (see ../../README.md). */
#ifndef VH_SYSROOT_PTHREAD_H
#define VH_SYSROOT_PTHREAD_H

#include <sys/types.h>

typedef struct {
  long __sig;
  char __opaque[56];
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

#ifdef __cplusplus
}
#endif

#endif
