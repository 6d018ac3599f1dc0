# Windows on ARM (arm64) DLLs built here from Debian's packages, no Windows
# SDK and no MinGW runtime: clang for aarch64-w64-mingw32, Debian's lld
# (the MinGW driver of lld-link), llvm-windres (llvm-rc behind windres's
# command line) for the version resource, and llvm-dlltool for import
# libraries made from the project's own lists of the system functions each
# plugin calls (src/platform/windows-sdk/*.def). Used by the "winarm64" preset.
#
# Why the MinGW target and not aarch64-pc-windows-msvc: the MinGW-w64 headers
# (windows.h, bcrypt.h, iphlpapi.h) are the ones Debian ships and the ones the
# x86 DLLs compile against, and they are written for the GNU target; the MSVC
# target expects Microsoft's SDK headers. At the DLL's boundary both are the
# same Windows ARM64 calling convention with plain C exports.
#
# Nothing of a C runtime is linked (-nostdlib): the library's own start-up
# (src/platform/windows-sdk/dll_start.cpp) runs its static constructors and
# exit routines, and the C functions the code needs (memcpy, memmove, ...)
# come from msvcrt.dll, which Windows 11 on ARM ships as a native arm64 DLL.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)

find_program(VH_CLANG NAMES clang clang-14 REQUIRED)
find_program(VH_CLANGXX NAMES clang++ clang++-14 REQUIRED)
set(CMAKE_C_COMPILER ${VH_CLANG})
set(CMAKE_CXX_COMPILER ${VH_CLANGXX})
set(CMAKE_C_COMPILER_TARGET aarch64-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET aarch64-w64-mingw32)

set(_vh_llvm_bins /usr/lib/llvm-14/bin /usr/lib/llvm-15/bin /usr/lib/llvm-16/bin)
find_program(CMAKE_RC_COMPILER NAMES llvm-windres llvm-windres-14 PATHS ${_vh_llvm_bins} REQUIRED)
find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 PATHS ${_vh_llvm_bins} REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib llvm-ranlib-14 PATHS ${_vh_llvm_bins} REQUIRED)
find_program(VH_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 PATHS ${_vh_llvm_bins} REQUIRED)
set(CMAKE_RC_FLAGS_INIT "--target=aarch64-w64-mingw32")
set(VH_WINDOWS_SDK ${CMAKE_CURRENT_LIST_DIR}/../../src/platform/windows-sdk)

# The MinGW-w64 C headers (the same for every Windows machine) and, for the
# few C++ wrappers the Windows sources include (<cstring>, <cstdint>), the
# header-only part of MinGW-w64's libstdc++ headers; none of its library.
file(GLOB _vh_mingw_cxx LIST_DIRECTORIES true /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++)
if(NOT _vh_mingw_cxx)
  message(FATAL_ERROR "windows-arm64: no MinGW-w64 C++ headers (Debian package g++-mingw-w64-x86-64-posix)")
endif()
list(GET _vh_mingw_cxx 0 _vh_mingw_cxx)
set(_vh_includes "-isystem /usr/share/mingw-w64/include")
set(CMAKE_C_FLAGS_INIT "${_vh_includes}")
# No C++ runtime: no exceptions, no RTTI; a global needing a constructor is
# still run by the DLL's start-up, and a static needing a thread-safe guard
# fails to link (no __cxa_guard_* here).
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${_vh_mingw_cxx} -isystem ${_vh_mingw_cxx}/x86_64-w64-mingw32 ${_vh_includes} -fno-exceptions -fno-rtti")
# Each target links the system DLLs it calls, and only those (CMake would
# add a dozen by default). The compile-only flags above reach the link too.
foreach(kind SHARED MODULE EXE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wno-unused-command-line-argument")
endforeach()
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "System libraries every C target links")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "System libraries every C++ target links")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
