# Checks that the manual page names every environment variable the program reads, and no other,
# and that --help names only variables the manual names. The program's reads are its calls that
# take a variable's name (std::getenv, the window layer's Variable and IsSet) in the application
# folders, the platform layer and the V4L2 emulator, which is preloaded into the program.
#   cmake -DSOURCE_DIR=<source tree> -DPROGRAM=<built Camlark> -P check_environment.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE sources ${SOURCE_DIR}/shell/*.cpp ${SOURCE_DIR}/devices/*.cpp
  ${SOURCE_DIR}/preview/*.cpp ${SOURCE_DIR}/stills/*.cpp ${SOURCE_DIR}/recording/*.cpp
  ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.h)
# The test seam is linked only into tests; of the emulator, the tests' hold and its program.
list(FILTER sources EXCLUDE REGEX "/platform/testing/[^/]+$")
list(FILTER sources EXCLUDE REGEX "/v4l2_emulator/(emulated_v4l2_cameras|hold_camera)\\.cpp$")

set(read "")
foreach(source IN LISTS sources)
  file(READ ${source} text)
  string(REGEX MATCHALL "(getenv|Variable|IsSet)\\(\"[A-Z][A-Z0-9_]*\"" calls "${text}")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE ".*\"(.*)\"" "\\1" name "${call}")
    list(APPEND read ${name})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES read)
list(SORT read)

# The names in bold at the head of each entry of the manual's ENVIRONMENT section.
file(READ ${SOURCE_DIR}/resources/linux/camlark.1 manual)
string(REGEX REPLACE ".*\n\\.SH ENVIRONMENT\n" "" section "${manual}")
string(REGEX REPLACE "\n\\.SH .*" "" section "${section}")
string(REGEX MATCHALL "\\.TP\n\\.BR? [^\n]+" heads "${section}")
set(named "")
foreach(head IN LISTS heads)
  string(REGEX MATCHALL "[A-Z][A-Z0-9_]+" names "${head}")
  list(FILTER names EXCLUDE REGEX "^(TP|BR?)$")
  list(APPEND named ${names})
endforeach()
list(REMOVE_DUPLICATES named)
list(SORT named)

set(failures "")
foreach(name IN LISTS read)
  if(NOT name IN_LIST named)
    list(APPEND failures "the program reads ${name}, which the manual does not name")
  endif()
endforeach()
foreach(name IN LISTS named)
  if(NOT name IN_LIST read)
    list(APPEND failures "the manual names ${name}, which the program does not read")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE answered OUTPUT_VARIABLE help
  ERROR_VARIABLE said)
if(NOT answered EQUAL 0)
  list(APPEND failures "${PROGRAM} --help (${answered}): ${said}")
endif()
string(REGEX REPLACE ".*\nEnvironment:\n" "" listed "${help}")
string(REGEX MATCHALL "(^|\n)  [A-Z][A-Z0-9_]+" entries "${listed}")
foreach(entry IN LISTS entries)
  string(STRIP "${entry}" name)
  if(NOT name IN_LIST named)
    list(APPEND failures "--help names ${name}, which the manual does not")
  endif()
endforeach()
if(NOT entries)
  list(APPEND failures "--help names no environment variable")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "environment check failed:\n  ${text}")
endif()
message(STATUS "environment check passed: ${read}")
