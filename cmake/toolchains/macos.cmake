# Toolchain file for building VHBrimtool5 on a Mac against the real AppKit,
# Foundation and CoreFoundation (Xcode or the Command Line Tools). Used by the
# "macos" preset. This configuration is not built or tested on Linux; there
# the plugin builds against the project's AppKit stand-in.
#
#   cmake --preset macos        x86-64 and arm64 in one universal library
#
# The 32-bit library needs no Mac: the macos-i386 preset builds it with
# clang and ld64.lld.darwinold (cmake/toolchains/macos-i386.cmake).
#
# The deployment target is macOS 10.9 where the SDK still supports it. SDKs
# from macOS 13 on (Xcode 14 and later) support 10.13 at the oldest, so 10.13
# is used with them; the arm64 slice is always built for 11.0, the first macOS
# on Apple silicon. Set CMAKE_OSX_DEPLOYMENT_TARGET to choose another.

if(NOT DEFINED CMAKE_OSX_ARCHITECTURES OR CMAKE_OSX_ARCHITECTURES STREQUAL "")
  set(CMAKE_OSX_ARCHITECTURES "x86_64;arm64" CACHE STRING "Architectures of the macOS library" FORCE)
endif()

if(NOT CMAKE_OSX_DEPLOYMENT_TARGET)
  set(_vh_target 10.9)
  execute_process(COMMAND xcrun --sdk macosx --show-sdk-version
                  OUTPUT_VARIABLE _vh_sdk OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _vh_sdk_result ERROR_QUIET)
  if(_vh_sdk_result EQUAL 0 AND _vh_sdk VERSION_GREATER_EQUAL 13.0)
    set(_vh_target 10.13)
  endif()
  set(CMAKE_OSX_DEPLOYMENT_TARGET ${_vh_target} CACHE STRING "Oldest macOS the library runs on" FORCE)
endif()
