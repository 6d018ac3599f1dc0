/* Interface flags as macOS numbers them. Only for the build without Apple's
   SDK (see ../../../README.md). */
#ifndef VH_SYSROOT_NET_IF_H
#define VH_SYSROOT_NET_IF_H

#define IFF_UP 0x1
#define IFF_LOOPBACK 0x8

#endif
