# The 32-bit macOS library (i386, macOS 10.9 and later) built on Linux,
# without a Mac and without Apple's SDK: clang compiles for
# i386-apple-macosx10.9 and Debian's ld64.lld.darwinold (package lld-13,
# LLVM's earlier Mach-O linker, the one here that writes i386) links it
# against small i386 libraries made from the project's SDK stubs
# (macos-i386-sdk.py). Used by the "macos-i386" preset.
#
# The 32-bit runtime is Objective-C's legacy one, and the library carries
# no Objective-C metadata for it: the Cocoa sources compile as C++, their
# messages going through objc_getClass, sel_registerName and objc_msgSend
# (src/platform/appkit_seam.h). The linker cannot read unwind tables, so the
# code has none (there are no exceptions either); nor does it bind clang's
# non-lazy symbol pointers, so every object is compiled through
# macos-i386-cc.sh, and its wrapper macos-i386-link.sh gives it clang's
# arguments in the forms it reads.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_OSX_ARCHITECTURES "i386" CACHE STRING "Architecture of the macOS library")
set(CMAKE_OSX_DEPLOYMENT_TARGET 10.9 CACHE STRING "Oldest macOS the library runs on")
set(VH_MACOS_OBJC_AS_CXX ON)

set(VH_MACOS_TRIPLE i386-apple-macosx)
include(${CMAKE_CURRENT_LIST_DIR}/macos-clang.cmake)
find_program(VH_LD64_DARWINOLD NAMES ld64.lld.darwinold-13 ld64.lld.darwinold
             PATHS /usr/lib/llvm-13/bin REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The SDK of i386 libraries, made once per build directory (again when a
# stub changes).
get_property(_vh_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
set(_vh_sdk_source ${CMAKE_CURRENT_LIST_DIR}/../../src/platform/macos-sdk)
set(_vh_sdk ${CMAKE_BINARY_DIR}/macos-i386-sdk)
file(GLOB_RECURSE _vh_stubs ${_vh_sdk_source}/*.tbd)
set(_vh_stale FALSE)
foreach(_stub IN LISTS _vh_stubs ITEMS ${CMAKE_CURRENT_LIST_DIR}/macos-i386-sdk.py)
  if(NOT EXISTS ${_vh_sdk}/usr/lib/libSystem.dylib OR _stub IS_NEWER_THAN ${_vh_sdk}/usr/lib/libSystem.dylib)
    set(_vh_stale TRUE)
  endif()
endforeach()
if(_vh_stale AND NOT _vh_in_try_compile)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/macos-i386-sdk.py
                          ${_vh_sdk_source} ${_vh_sdk} ${VH_CLANG} ${VH_LD64_DARWINOLD}
                  RESULT_VARIABLE _vh_sdk_result)
  if(NOT _vh_sdk_result EQUAL 0)
    message(FATAL_ERROR "macos-i386-sdk.py failed")
  endif()
endif()
if(_vh_in_try_compile)
  # The compiler checks compile only: the project's headers serve.
  set(CMAKE_OSX_SYSROOT ${_vh_sdk_source})
else()
  set(CMAKE_OSX_SYSROOT ${_vh_sdk} CACHE PATH "The i386 SDK made from the project's stubs" FORCE)
endif()

# clang hands -fuse-ld a path to run; the wrapper needs the linker first.
file(WRITE ${CMAKE_BINARY_DIR}/macos-i386-ld "#!/bin/sh\nexec /bin/sh '${CMAKE_CURRENT_LIST_DIR}/macos-i386-link.sh' '${VH_LD64_DARWINOLD}' \"$@\"\n")
file(CHMOD ${CMAKE_BINARY_DIR}/macos-i386-ld PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Every object through the launcher that makes clang's non-lazy symbol
# pointers plain pointers, which this linker binds, and calls imported
# functions through them (macos-i386-cc.sh).
foreach(lang C CXX)
  set(CMAKE_${lang}_COMPILER_LAUNCHER /bin/sh ${CMAKE_CURRENT_LIST_DIR}/macos-i386-cc.sh
      ${_vh_sdk}/imports.txt)
endforeach()
set(_vh_flags "-fno-asynchronous-unwind-tables -fno-unwind-tables")
set(CMAKE_C_FLAGS_INIT "${_vh_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_vh_flags} -stdlib=libc++ -fno-exceptions -fno-rtti")
set(CMAKE_OBJCXX_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT}")
foreach(kind SHARED MODULE EXE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=${CMAKE_BINARY_DIR}/macos-i386-ld -nostdlib++")
endforeach()

set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
