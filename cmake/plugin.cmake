# The DLLs carry a version resource (vh_add_version_resource).
if(WIN32)
  enable_language(RC)
endif()

# vh_add_plugin(NAME SOURCES...): a loadable plugin library named NAME with
# the shared host interface linked in, written to <build>/plugins.
function(vh_add_plugin name)
  vh_add_plugin_library(${name} ${name} ${VH_PLUGIN_DIR} ${ARGN})
  vh_glibc_floor(${name})
endfunction()

# vh_glibc_floor(TARGET): on Linux (not in sanitizer builds, which never
# ship), TARGET loads on glibc 2.17 and later: every source reads
# src/platform/glibc_floor.h first, which binds the functions newer glibc
# versioned anew to their first versions, and a target that links the
# dynamic-loading library (CMAKE_DL_LIBS) needs libdl.so.2 by name, where
# glibc before 2.34 defines those functions. Checked by
# tests/binaries/elf/check_glibc_floor.sh.
set(VH_GLIBC_FLOOR_HEADER ${CMAKE_SOURCE_DIR}/src/platform/glibc_floor.h)
function(vh_glibc_floor target)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR VH_SANITIZE)
    return()
  endif()
  # GCC 4.8's C++ runtime has no sized operator delete.
  target_compile_options(${target} PRIVATE
    "SHELL:-include ${VH_GLIBC_FLOOR_HEADER}" $<$<COMPILE_LANGUAGE:CXX>:-fno-sized-deallocation>)
  set(_uses_dl "$<IN_LIST:${CMAKE_DL_LIBS},$<TARGET_PROPERTY:LINK_LIBRARIES>>")
  target_link_options(${target} PRIVATE
    "$<${_uses_dl}:-Wl,--push-state,--no-as-needed,-l:libdl.so.2,--pop-state>"
    "-Wl,--push-state,--no-as-needed,-l:libpthread.so.0,--pop-state")
endfunction()

# vh_add_standin_build(TARGET PLUGIN SOURCES...): a test build of the plugin
# PLUGIN against the project's stand-ins, the target TARGET, written under
# the plugin's own name to <build>/standin-plugins (never shipped).
function(vh_add_standin_build target plugin)
  vh_add_plugin_library(${target} ${plugin} ${VH_STANDIN_PLUGIN_DIR} ${ARGN})
endfunction()

# The start-up of every DLL (src/platform/windows-sdk/dll_start.cpp).
set(VH_DLL_START ${CMAKE_SOURCE_DIR}/src/platform/windows-sdk/dll_start.cpp)

# vh_without_cxx_runtime(TARGET): in the x86 and x86-64 Windows builds,
# TARGET's C++ is compiled for a DLL without the C++ runtime: no exceptions
# and no RTTI (the arm64 toolchain compiles everything so). For the plugins
# and the libraries linked into them.
function(vh_without_cxx_runtime target)
  if(WIN32 AND NOT VH_WINDOWS_SDK)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  endif()
endfunction()

# vh_mingw_dll_start(TARGET): a DLL of the x86 and x86-64 builds (MinGW-w64's
# GCC) with the same start-up as the arm64 DLLs and nothing of MinGW's C
# runtime, libstdc++ or winpthreads, so that nothing but the library's own
# code runs at load, at unload and at process exit (no onexit table, no TLS
# callbacks). The system DLLs come through MinGW's import libraries; libgcc
# adds only the compiler's helpers (64-bit division on x86, stack probes).
# The DLL loads on a machine without MinGW's runtime DLLs.
function(vh_mingw_dll_start target)
  target_sources(${target} PRIVATE ${VH_DLL_START})
  vh_without_cxx_runtime(${target})
  target_link_options(${target} PRIVATE -nostdlib)
  # Last on the link line (GNU ld reads archives in order), after the
  # libraries the target's own CMakeLists.txt adds: deferred to the end of
  # that file (EVAL, since a deferred call reads variables when it runs).
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL target_link_libraries [[${target}]] PRIVATE gcc msvcrt kernel32)")
endfunction()

function(vh_add_plugin_library name output_name dir)
  add_library(${name} SHARED ${ARGN})
  target_link_libraries(${name} PRIVATE vh_host vh_platform)
  target_compile_options(${name} PRIVATE ${VH_WARNINGS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${output_name}
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    RUNTIME_OUTPUT_DIRECTORY ${dir})
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # Bind our own symbols inside the library, whatever else the process has loaded.
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
    if(NOT VH_SANITIZE)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
  elseif(APPLE)
    # The library's own name, as the host sees it, without the path of the
    # machine that built it.
    set_target_properties(${name} PROPERTIES
      BUILD_WITH_INSTALL_NAME_DIR ON INSTALL_NAME_DIR "@rpath")
    # The suite's version as the library's current version, its major
    # version as the compatibility version; and the library's own file name
    # as the identifier of the arm64 slice's ad-hoc signature (clang links
    # each slice to a temporary file, whose name the linker would take).
    target_link_options(${name} PRIVATE
      -Wl,-current_version,${CMAKE_PROJECT_VERSION}
      -Wl,-compatibility_version,${CMAKE_PROJECT_VERSION_MAJOR}.0.0
      -Wl,-final_output,${output_name}.dylib)
    # The x86_64 slice of a universal library also alone, in
    # <build>/plugins-x86_64: the library of the "Mac x86-64" folder, which
    # IDEs before 2018r3 read for 64-bit Mac apps.
    list(FIND CMAKE_OSX_ARCHITECTURES x86_64 _x86_64)
    list(FIND CMAKE_OSX_ARCHITECTURES arm64 _arm64)
    if(VH_LLVM_LIPO AND _x86_64 GREATER -1 AND _arm64 GREATER -1 AND dir STREQUAL VH_PLUGIN_DIR)
      add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/plugins-x86_64
        COMMAND ${VH_LLVM_LIPO} -thin x86_64 $<TARGET_FILE:${name}>
                -output ${CMAKE_BINARY_DIR}/plugins-x86_64/${output_name}.dylib
        VERBATIM)
    endif()
  elseif(WIN32 AND VH_WINDOWS_SDK)
    # No C runtime (cmake/toolchains/windows-arm64.cmake): the DLL's own
    # start-up, and the system DLLs' import libraries made here.
    target_sources(${name} PRIVATE ${VH_DLL_START})
    target_link_libraries(${name} PRIVATE kernel32 msvcrt)
  elseif(WIN32)
    vh_mingw_dll_start(${name})
  endif()
  if(WIN32)
    vh_add_version_resource(${name} ${output_name})
  endif()
endfunction()

# vh_add_version_resource(TARGET NAME): the DLL's VERSIONINFO (what
# Explorer's Details tab and installers show): the suite's version (the root
# CMakeLists.txt's project version) as file and product version, the suite
# as product, and a description naming the plugin NAME.
function(vh_add_version_resource target name)
  set(VH_RC_NAME ${name})
  set(VH_RC_PRODUCT ${CMAKE_PROJECT_NAME})
  set(VH_RC_VERSION ${CMAKE_PROJECT_VERSION})
  set(VH_RC_VERSION_WORDS
      "${CMAKE_PROJECT_VERSION_MAJOR},${CMAKE_PROJECT_VERSION_MINOR},${CMAKE_PROJECT_VERSION_PATCH},0")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
endfunction()

# vh_use_appkit(TARGET FRAMEWORK...): a macOS plugin in Objective-C++ on
# AppKit: manual reference counting (the sources release what they own
# themselves), REALPluginMain its only export (the host finds the library by
# it alone), linked with the named frameworks and the Objective-C runtime,
# and nothing else. With Apple's SDK its AppKit headers bring in Foundation
# too; the project's SDK stubs (src/platform/macos-sdk) have only what the code uses.
function(vh_use_appkit target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:OBJCXX>:-fno-objc-arc>)
  if(VH_MACOS_OBJC_AS_CXX)
    # The 32-bit library (cmake/toolchains/macos-i386.cmake): the Cocoa
    # sources as plain C++, with no Objective-C metadata.
    get_target_property(_sources ${target} SOURCES)
    foreach(_source IN LISTS _sources)
      if(_source MATCHES "[.]mm$")
        set_source_files_properties(${_source} PROPERTIES LANGUAGE CXX COMPILE_OPTIONS "-xc++")
      endif()
    endforeach()
  endif()
  target_link_options(${target} PRIVATE -Wl,-exported_symbol,_REALPluginMain)
  set(_libraries)
  foreach(_framework IN LISTS ARGN)
    list(APPEND _libraries "-framework ${_framework}")
  endforeach()
  if(EXISTS ${CMAKE_OSX_SYSROOT}/System/Library/Frameworks/AppKit.framework/Headers)
    list(APPEND _libraries "-framework Foundation")
  endif()
  target_link_libraries(${target} PRIVATE ${_libraries} objc)
endfunction()

# vh_warnings(TARGET): the project's warning set.
function(vh_warnings target)
  target_compile_options(${target} PRIVATE ${VH_WARNINGS})
endfunction()
