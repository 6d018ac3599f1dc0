# 32-bit x86 Linux with the processor baseline of the 32-bit Windows DLL:
# MinGW-w64's i686 compiler defaults to -march=pentiumpro with x87 floating
# point and neither MMX nor SSE, and so does this build. The DLL itself
# cannot run here; its code, built this way for Linux, runs under qemu-i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_C_FLAGS_INIT "-march=pentiumpro -mfpmath=387 -mno-mmx -mno-sse")
set(CMAKE_CXX_FLAGS_INIT "-march=pentiumpro -mfpmath=387 -mno-mmx -mno-sse")
# The AppKit stand-in (Objective-C++ on GCC's runtime, for the Mach-O
# loader's tests): clang for this target, against Debian's
# gobjc++-12-i686-linux-gnu.
set(VH_GNU_TRIPLE i686-linux-gnu)
find_program(VH_OBJCXX_CLANG NAMES clang++ clang++-14 REQUIRED)
set(CMAKE_OBJCXX_COMPILER ${VH_OBJCXX_CLANG})
set(CMAKE_OBJCXX_COMPILER_TARGET i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386;-L;/usr/i686-linux-gnu)
