# Turns on Objective-C++ for the directory that includes this file; sets
# VH_OBJCXX_FOUND. On macOS the toolchain's compiler is used. Elsewhere the
# sources build with clang against GCC's Objective-C runtime
# (-fobjc-runtime=gcc), so clang++ is taken unless a compiler was chosen.
# Included, not called: enable_language must run at file scope.
set(VH_OBJCXX_FOUND OFF)
if(NOT APPLE)
  if(NOT CMAKE_OBJCXX_COMPILER)
    find_program(VH_OBJCXX_PROGRAM NAMES clang++ clang++-14)
  elseif(NOT IS_ABSOLUTE "${CMAKE_OBJCXX_COMPILER}")
    # enable_language outside the top directory wants a full path.
    find_program(VH_OBJCXX_PROGRAM NAMES ${CMAKE_OBJCXX_COMPILER})
  else()
    set(VH_OBJCXX_PROGRAM ${CMAKE_OBJCXX_COMPILER})
  endif()
  if(VH_OBJCXX_PROGRAM)
    set(CMAKE_OBJCXX_COMPILER ${VH_OBJCXX_PROGRAM} CACHE FILEPATH "Objective-C++ compiler" FORCE)
  endif()
endif()
if(APPLE OR CMAKE_OBJCXX_COMPILER)
  enable_language(OBJCXX)
  set(VH_OBJCXX_FOUND ON)
endif()
