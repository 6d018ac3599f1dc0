# What both macOS toolchains built here share (macos-universal.cmake and
# macos-i386.cmake, which include this file): clang for every language,
# aimed at VH_MACOS_TRIPLE (the architecture and the name macOS has in it)
# with the deployment target, and LLVM's archiver, ranlib, install-name tool
# and lipo.
find_program(VH_CLANG NAMES clang clang-14 REQUIRED)
find_program(VH_CLANGXX NAMES clang++ clang++-14 REQUIRED)
set(CMAKE_C_COMPILER ${VH_CLANG})
set(CMAKE_CXX_COMPILER ${VH_CLANGXX})
set(CMAKE_OBJCXX_COMPILER ${VH_CLANGXX})
foreach(lang C CXX OBJCXX)
  set(CMAKE_${lang}_COMPILER_TARGET ${VH_MACOS_TRIPLE}${CMAKE_OSX_DEPLOYMENT_TARGET})
endforeach()

set(_vh_llvm_bins /usr/lib/llvm-14/bin /usr/lib/llvm-15/bin /usr/lib/llvm-16/bin)
find_program(VH_LLVM_LIPO NAMES llvm-lipo llvm-lipo-14 PATHS ${_vh_llvm_bins} REQUIRED)
find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 PATHS ${_vh_llvm_bins} REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib llvm-ranlib-14 PATHS ${_vh_llvm_bins} REQUIRED)
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool llvm-install-name-tool-14 PATHS ${_vh_llvm_bins} REQUIRED)
