/* dladdr(3) and dlopen(3) as macOS declares them, with macOS's mode values.
   Only for the build without Apple's SDK (see ../../README.md). */
#ifndef VH_SYSROOT_DLFCN_H
#define VH_SYSROOT_DLFCN_H

#define RTLD_NOW 0x2
#define RTLD_NOLOAD 0x10
#define RTLD_NODELETE 0x80

typedef struct dl_info {
  const char *dli_fname;
  void *dli_fbase;
  const char *dli_sname;
  void *dli_saddr;
} Dl_info;

#ifdef __cplusplus
extern "C" {
#endif

int dladdr(const void *address, Dl_info *info);
void *dlopen(const char *path, int mode);

#ifdef __cplusplus
}
#endif

#endif
