# The macOS library built on Linux, without a Mac and without Apple's SDK:
# clang compiles for x86_64 (macOS 10.9 and later) and arm64 (macOS 11 and
# later; clang raises the arm64 slice's minimum by itself), Debian's ld64.lld
# links each slice against the project's own SDK stubs (src/platform/macos-sdk) and
# signs the arm64 slice ad hoc, and llvm-lipo joins the slices into one
# universal library. Used by the "macos-universal" preset.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_OSX_ARCHITECTURES "x86_64;arm64" CACHE STRING "Architectures of the macOS library")
set(CMAKE_OSX_DEPLOYMENT_TARGET 10.9 CACHE STRING "Oldest macOS the library runs on")
set(CMAKE_OSX_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../../src/platform/macos-sdk CACHE PATH "The project's SDK stubs")

# Full paths: the Objective-C++ language is enabled below the top directory.
set(VH_MACOS_TRIPLE x86_64-apple-macos)
include(${CMAKE_CURRENT_LIST_DIR}/macos-clang.cmake)

# clang joins the slices of each object and of the library with a program
# named lipo, found in the -B directory: llvm-lipo under that name.
set(_vh_tools ${CMAKE_BINARY_DIR}/macos-tools)
file(MAKE_DIRECTORY ${_vh_tools})
file(CREATE_LINK ${VH_LLVM_LIPO} ${_vh_tools}/lipo SYMBOLIC)
# ... and runs the linker, ld64.lld, from there too: macos-link-slice.sh, so
# that each slice's signature is named after the library.
find_program(VH_LD64_LLD NAMES ld64.lld ld64.lld-14 PATHS ${_vh_llvm_bins} REQUIRED)
file(WRITE ${_vh_tools}/ld64.lld
     "#!/bin/sh\nexec /bin/sh '${CMAKE_CURRENT_LIST_DIR}/macos-link-slice.sh' '${VH_LD64_LLD}' \"$@\"\n")
file(CHMOD ${_vh_tools}/ld64.lld PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# No C++ runtime goes into the library: no exceptions, no RTTI, no libc++
# headers or library.
set(CMAKE_C_FLAGS_INIT "-B${_vh_tools}")
set(CMAKE_CXX_FLAGS_INIT "-B${_vh_tools} -stdlib=libc++ -fno-exceptions -fno-rtti")
set(CMAKE_OBJCXX_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT}")
foreach(kind SHARED MODULE EXE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib++")
endforeach()

# Compiler checks compile only: there is no C runtime start-up to link a
# program with.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
