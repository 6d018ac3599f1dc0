/* The link-level socket address of macOS (AF_LINK): the interface's name,
   sdl_nlen bytes, then its hardware address, sdl_alen bytes, in sdl_data,
   which runs on for sdl_len bytes from the start of the record. Only for
   the build without Apple's SDK (see ../../../README.md). */
#ifndef VH_SYSROOT_NET_IF_DL_H
#define VH_SYSROOT_NET_IF_DL_H

#include <sys/types.h>

struct sockaddr_dl {
  u_char sdl_len;
  u_char sdl_family;
  u_short sdl_index;
  u_char sdl_type;
  u_char sdl_nlen;
  u_char sdl_alen;
  u_char sdl_slen;
  char sdl_data[12];
};

#define LLADDR(s) ((caddr_t)((s)->sdl_data + (s)->sdl_nlen))

#endif
