# Installs the build into a prefix of its own and checks what lands there: the program and the
# simulator in bin/, the desktop entry, the icon in each size, and nothing else, nothing
# outside the prefix.
#
#   cmake -DBUILD=<build folder> -DPREFIX=<empty folder to install into> -DSIZES=16,32,... -P check_install.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var BUILD PREFIX SIZES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
string(REPLACE "," ";" SIZES "${SIZES}")

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

# Exactly these files, all inside the prefix.
set(expected bin/varnex-monitor bin/varnex-sim share/applications/varnex-monitor.desktop)
foreach(size ${SIZES})
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/varnex-monitor.png)
endforeach()
list(SORT expected)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
if(NOT installed STREQUAL expected)
  fail("installed: ${installed}\n  expected:  ${expected}")
endif()
string(REGEX MATCHALL "-- (Installing|Up-to-date): [^\n]*" lines "${output}")
foreach(line ${lines})
  string(REGEX REPLACE "^-- [A-Za-z-]+: " "" path "${line}")
  string(FIND "${path}" "${PREFIX}/" at)
  if(NOT at EQUAL 0)
    fail("written outside the prefix: ${path}")
  endif()
endforeach()

# The programs run from where they were installed.
foreach(program varnex-monitor varnex-sim)
  execute_process(COMMAND test -x "${PREFIX}/bin/${program}" RESULT_VARIABLE notExecutable)
  if(notExecutable)
    fail("bin/${program} is not executable")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/varnex-sim" --help RESULT_VARIABLE result OUTPUT_VARIABLE help)
if(NOT result EQUAL 0 OR NOT help MATCHES "--type")
  fail("bin/varnex-sim --help: exit ${result}, printed: ${help}")
endif()

# The desktop entry starts the installed program and names the installed icon.
set(entry "${PREFIX}/share/applications/varnex-monitor.desktop")
if(EXISTS "${entry}")
  file(STRINGS "${entry}" keys ENCODING UTF-8)
  list(GET keys 0 group)
  if(NOT group STREQUAL "[Desktop Entry]")
    fail("the desktop entry begins with ${group}")
  endif()
  foreach(wanted "Type=Application" "Exec=varnex-monitor" "Icon=varnex-monitor" "Terminal=false"
                 "Name=Varnex Monitor" "GenericName=Prüfprogramm für Isolationswächter")
    if(NOT wanted IN_LIST keys)
      fail("the desktop entry has no line ${wanted}")
    endif()
  endforeach()
  list(FILTER keys INCLUDE REGEX "^Comment=")
  if(NOT keys MATCHES "^Comment=Varnex-Isolationswächter .* einstellen$")
    fail("the desktop entry's comment: ${keys}")
  endif()
endif()

# Each icon is a PNG of its size (the width and height in the image header).
foreach(size ${SIZES})
  set(icon "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/varnex-monitor.png")
  if(NOT EXISTS "${icon}")
    continue()
  endif()
  file(READ "${icon}" header LIMIT 24 HEX)
  math(EXPR hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${hex}" 2 -1 hex)
  string(LENGTH "${hex}" digits)
  while(digits LESS 8)
    string(PREPEND hex "0")
    math(EXPR digits "${digits} + 1")
  endwhile()
  string(TOLOWER "${hex}" hex)
  if(NOT header STREQUAL "89504e470d0a1a0a0000000d49484452${hex}${hex}")
    fail("${size}x${size}/apps/varnex-monitor.png: header ${header}")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
if(failures)
  message(FATAL_ERROR "The install is not as it should be:\n${failures}")
endif()
