/* fstat(2) and struct stat as macOS declares them with 64-bit inode numbers
   (the only form on arm64, the "$INODE64" variant on x86_64 and i386),
   and the file
   type bits. Only for the build without Apple's SDK (see ../../../README.md). */
#ifndef VH_SYSROOT_SYS_STAT_H
#define VH_SYSROOT_SYS_STAT_H

#include <sys/types.h>

struct timespec {
  long tv_sec;
  long tv_nsec;
};

struct stat {
  int32_t st_dev;
  uint16_t st_mode;
  uint16_t st_nlink;
  uint64_t st_ino;
  uid_t st_uid;
  uint32_t st_gid;
  int32_t st_rdev;
  struct timespec st_atimespec;
  struct timespec st_mtimespec;
  struct timespec st_ctimespec;
  struct timespec st_birthtimespec;
  int64_t st_size;
  int64_t st_blocks;
  int32_t st_blksize;
  uint32_t st_flags;
  uint32_t st_gen;
  int32_t st_lspare;
  int64_t st_qspare[2];
};

#define S_IFMT 0170000
#define S_IFCHR 0020000
#define S_ISCHR(m) (((m) & S_IFMT) == S_IFCHR)

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__x86_64__) || defined(__i386__)
int fstat(int fd, struct stat *status) __asm("_fstat$INODE64");
#else
int fstat(int fd, struct stat *status);
#endif

#ifdef __cplusplus
}
#endif

#endif
