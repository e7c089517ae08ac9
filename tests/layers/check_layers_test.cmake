# The layer check against small trees of its own: each case one file with one
# include (and the header it names), or one include folder in CMakeLists.txt,
# and whether the check must refuse it.
#   cmake -DCHECK=<cmake/check_layers.cmake> -DWORK=<scratch folder> -P check_layers_test.cmake
# Each case: name|file|include line|header to create|CMakeLists line|refused
cmake_policy(VERSION 3.25)
set(cases
  "quoted, up a layer|link/a.cpp|#include \"app/x.h\"|||yes"
  "angle brackets, up a layer|link/a.cpp|#include <app/x.h>|||yes"
  "relative, up a layer|link/a.cpp|#include \"../app/x.h\"|app/x.h||yes"
  "beside the file, in its own folder|link/a.cpp|#include \"b.h\"|link/b.h||no"
  "another folder's per-platform header|sim/a.cpp|#include \"transport/posix/x.h\"|||yes"
  "its own per-platform header|transport/posix/a.cpp|#include \"transport/posix/x.h\"|||no"
  "down a layer|ports/a.cpp|#include <transport/x.h>|||no"
  "sideways|transport/a.cpp|#include \"ports/x.h\"|||yes"
  "the whole tree on an include path|link/a.cpp|#include \"link/b.h\"||target_include_directories(qxfoo PRIVATE \${CMAKE_SOURCE_DIR})|yes"
  "an include folder of its own|link/a.cpp|#include \"link/b.h\"||target_include_directories(qxfoo PRIVATE \${CMAKE_BINARY_DIR}/generated)|no"
)
set(failures "")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 include)
  list(GET fields 3 header)
  list(GET fields 4 cmake_line)
  list(GET fields 5 refused)
  math(EXPR index "${index} + 1")
  set(tree ${WORK}/case${index})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/${file} "${include}\n")
  if(header)
    file(WRITE ${tree}/${header} "#pragma once\n")
  endif()
  file(WRITE ${tree}/CMakeLists.txt "${cmake_line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(refused STREQUAL "yes" AND status EQUAL 0)
    string(APPEND failures "  ${name}: let through\n")
  elseif(refused STREQUAL "no" AND NOT status EQUAL 0)
    string(APPEND failures "  ${name}: refused:\n${out}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "check_layers judged wrongly:\n${failures}")
endif()
message(STATUS "check_layers_test: ${index} cases judged right")
