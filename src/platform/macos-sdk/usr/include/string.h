/* The string and memory calls of libSystem the macOS library makes, as macOS
   declares them. Only for the build without Apple's SDK (see ../../README.md). */
#ifndef VH_SYSROOT_STRING_H
#define VH_SYSROOT_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

size_t strlen(const char *text);
void *memcpy(void *destination, const void *source, size_t count);
void *memmove(void *destination, const void *source, size_t count);
void *memset(void *destination, int value, size_t count);
int memcmp(const void *a, const void *b, size_t count);

#ifdef __cplusplus
}
#endif

#endif
