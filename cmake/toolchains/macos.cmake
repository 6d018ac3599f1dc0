# Toolchain file for building VHBrimtool5 on a Mac against the real AppKit,
# Foundation and CoreFoundation (Xcode or the Command Line Tools). Used by the
# "macos" and "macos-i386" presets. This configuration is not built or tested
# on Linux; there the plugin builds against the project's AppKit stand-in.
#
#   cmake --preset macos        x86-64 and arm64 in one universal library
#   cmake --preset macos-i386   32-bit x86, with an SDK that still has it
#                               (macOS 10.13 SDK, Xcode 9.4 or older)
#
# The deployment target is macOS 10.9 where the SDK still supports it. SDKs
# from macOS 13 on (Xcode 14 and later) support 10.13 at the oldest, so 10.13
# is used with them; the arm64 slice is always built for 11.0, the first macOS
# on Apple silicon. Set CMAKE_OSX_DEPLOYMENT_TARGET to choose another.

option(VH_MACOS_I386 "Build the 32-bit x86 macOS library" OFF)

if(NOT DEFINED CMAKE_OSX_ARCHITECTURES OR CMAKE_OSX_ARCHITECTURES STREQUAL "")
  if(VH_MACOS_I386)
    set(CMAKE_OSX_ARCHITECTURES "i386" CACHE STRING "Architectures of the macOS library" FORCE)
  else()
    set(CMAKE_OSX_ARCHITECTURES "x86_64;arm64" CACHE STRING "Architectures of the macOS library" FORCE)
  endif()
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
