# The table of platforms (platforms.txt) for CMake.
#
# vh_read_platforms(TABLE) sets, in the caller's scope, one list per field
# of the table, each with an entry a row in the table's order ("-" is an
# empty entry): VH_PLATFORM_FOLDER, VH_PLATFORM_PRESET, VH_PLATFORM_FILE,
# VH_PLATFORM_FORMAT, VH_PLATFORM_OS, VH_PLATFORM_PROCESSORS, VH_PLATFORM_PLATFORM,
# VH_PLATFORM_OLDEST, VH_PLATFORM_XOJO, VH_PLATFORM_SOURCE,
# VH_PLATFORM_RUNNER and VH_PLATFORM_MACHINE; and VH_PLATFORM_COUNT. A ";" in
# a field is "{semicolon}" in its entry.
#
# vh_platforms_header(TABLE HEADER) writes HEADER, a C++ header of the same
# table for the programs that read it: vhplatforms::kPlatforms, an array of
# vhplatforms::Platform with a const char * per field.
set(VH_PLATFORM_FIELDS folder preset file format os processors platform oldest xojo source runner machine)

function(vh_read_platforms table)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} _rows REGEX "^[ \t]*[^# \t]")
  list(LENGTH VH_PLATFORM_FIELDS _wanted)
  foreach(_field IN LISTS VH_PLATFORM_FIELDS)
    string(TOUPPER ${_field} _up)
    set(_list_${_up})
  endforeach()
  set(_count 0)
  foreach(_row IN LISTS _rows)
    # A ";" of a field (which would split a CMake list) is kept as "{semicolon}".
    string(REPLACE ";" "{semicolon}" _row "${_row}")
    string(REPLACE "|" ";" _fields "${_row}")
    list(LENGTH _fields _n)
    if(NOT _n EQUAL _wanted)
      message(FATAL_ERROR "${table}: not a row of ${_wanted} fields: ${_row}")
    endif()
    set(_i 0)
    foreach(_field IN LISTS VH_PLATFORM_FIELDS)
      list(GET _fields ${_i} _value)
      string(STRIP "${_value}" _value)
      if(_value STREQUAL "-")
        set(_value "")
      endif()
      string(TOUPPER ${_field} _up)
      # (An empty entry stays one: the lists are joined by hand.)
      if(_count EQUAL 0)
        set(_list_${_up} "${_value}")
      else()
        set(_list_${_up} "${_list_${_up}};${_value}")
      endif()
      math(EXPR _i "${_i} + 1")
    endforeach()
    math(EXPR _count "${_count} + 1")
  endforeach()
  if(_count EQUAL 0)
    message(FATAL_ERROR "${table}: no platform")
  endif()
  foreach(_field IN LISTS VH_PLATFORM_FIELDS)
    string(TOUPPER ${_field} _up)
    set(VH_PLATFORM_${_up} "${_list_${_up}}" PARENT_SCOPE)
  endforeach()
  set(VH_PLATFORM_COUNT ${_count} PARENT_SCOPE)
endfunction()

function(vh_platforms_header table header)
  vh_read_platforms(${table})
  string(CONCAT _text "// Made by CMake (cmake/platforms.cmake) from ${table}; do not edit.\n"
                     "#pragma once\n\nnamespace vhplatforms {\n\nstruct Platform {\n")
  foreach(_field IN LISTS VH_PLATFORM_FIELDS)
    string(APPEND _text "  const char *${_field};\n")
  endforeach()
  string(APPEND _text "};\n\ninline constexpr Platform kPlatforms[] = {\n")
  math(EXPR _last "${VH_PLATFORM_COUNT} - 1")
  foreach(_r RANGE ${_last})
    set(_entry "")
    foreach(_field IN LISTS VH_PLATFORM_FIELDS)
      string(TOUPPER ${_field} _up)
      list(GET VH_PLATFORM_${_up} ${_r} _value)
      string(REPLACE "\\" "\\\\" _value "${_value}")
      string(REPLACE "\"" "\\\"" _value "${_value}")
      string(REPLACE "{semicolon}" "@VH_SEMICOLON@" _value "${_value}")
      string(APPEND _entry " \"${_value}\",")
    endforeach()
    string(APPEND _text "    {${_entry}},\n")
  endforeach()
  string(APPEND _text "};\n\n}  // namespace vhplatforms\n")
  set(VH_SEMICOLON ";")
  file(CONFIGURE OUTPUT ${header} CONTENT "${_text}" @ONLY)
endfunction()
