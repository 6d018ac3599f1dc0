# vh_add_plugin(NAME SOURCES...): a loadable plugin library named NAME with
# the shared host interface linked in, written to <build>/plugins.
function(vh_add_plugin name)
  add_library(${name} SHARED ${ARGN})
  target_link_libraries(${name} PRIVATE vh_host)
  target_compile_options(${name} PRIVATE ${VH_WARNINGS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${VH_PLUGIN_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${VH_PLUGIN_DIR})
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # Bind our own symbols inside the library, whatever else the process has loaded.
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
    if(NOT VH_SANITIZE)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
  elseif(WIN32)
    # A DLL must load on a machine without MinGW's runtime DLLs.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()

# vh_warnings(TARGET): the project's warning set.
function(vh_warnings target)
  target_compile_options(${target} PRIVATE ${VH_WARNINGS})
endfunction()
