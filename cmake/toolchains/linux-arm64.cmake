# 64-bit ARM Linux; tests run under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The AppKit stand-in (Objective-C++ on GCC's runtime, for the Mach-O
# loader's tests): clang for this target, against Debian's
# gobjc++-12-aarch64-linux-gnu.
set(VH_GNU_TRIPLE aarch64-linux-gnu)
find_program(VH_OBJCXX_CLANG NAMES clang++ clang++-14 REQUIRED)
set(CMAKE_OBJCXX_COMPILER ${VH_OBJCXX_CLANG})
set(CMAKE_OBJCXX_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/usr/aarch64-linux-gnu)
