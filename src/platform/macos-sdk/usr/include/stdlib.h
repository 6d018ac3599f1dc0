/* The memory calls of libSystem the macOS library makes, as macOS declares
   them. Only for the build without Apple's SDK (see ../../README.md). */
#ifndef VH_SYSROOT_STDLIB_H
#define VH_SYSROOT_STDLIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void *malloc(size_t size);
void free(void *pointer);

/* The seeded generator (VHBrimtoolLinux's UUID engine). */
int rand(void);
void srand(unsigned int seed);

#ifdef __cplusplus
}
#endif

#endif
