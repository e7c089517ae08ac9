# Fails when a source file includes a header of a folder above its own, or
# another folder's per-platform header: each folder may include only itself
# and the folders it is built on.
#   cmake -DSOURCE_DIR=<tree> -P cmake/check_layers.cmake
# The layers, lowest first: base; link (the protocol); transport (the byte
# devices); ports (what a COM number opens) and store; site (the site file,
# over both); ops and sim; i18n;
# trace; res; app and ctl on top. tests/, bench/ and tools/ may include
# anything.
#
# Every way of naming a header is read: "dir/x.h", <dir/x.h>, and a path
# relative to the including file ("../dir/x.h", "x.h"). A folder's posix/ and
# win32/ headers are its own: no other folder includes them. And no library or
# program of the top CMakeLists.txt has the whole source tree on its include
# path, where any header could be reached without a folder in its name.
set(allowed_base      base)
set(allowed_link      base link)
set(allowed_transport base link transport)
set(allowed_ports     base link transport ports)
set(allowed_store     base store)
set(allowed_site      base link transport ports store site)
set(allowed_ops       base link ports ops)
set(allowed_sim       base link sim)
set(allowed_i18n      base link transport ports store site ops i18n)
set(allowed_trace     base link i18n trace)
set(allowed_res       res)
set(allowed_app       base link transport ports store site ops i18n trace res app)
set(allowed_ctl       base link transport ports store site ops i18n trace ctl)
set(layers base link transport ports store site ops sim i18n trace res app ctl)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: give -DSOURCE_DIR=<source tree>")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(problems "")

# check_header(LAYER SHOWN LINE PATH): PATH is the included header relative
# to the source tree (folder/...), as the include resolves.
function(check_header layer shown line path)
  string(REGEX MATCH "^[^/]+" folder "${path}")
  list(FIND layers "${folder}" known)
  if(known EQUAL -1)
    return()
  endif()
  list(FIND allowed_${layer} "${folder}" permitted)
  if(permitted EQUAL -1)
    set(problems "${problems}  ${shown}: ${layer}/ may not include ${folder}/ (${line})\n" PARENT_SCOPE)
  elseif(NOT folder STREQUAL layer AND path MATCHES "^[^/]+/(posix|win32)/")
    set(problems "${problems}  ${shown}: ${layer}/ may not include ${folder}/'s per-platform header (${line})\n"
        PARENT_SCOPE)
  endif()
endfunction()

foreach(layer ${layers})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.h.in)
  foreach(source ${sources})
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    get_filename_component(here ${source} DIRECTORY)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${includes})
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(name "${CMAKE_MATCH_1}")
        # A quoted name is looked for beside the file first.
        get_filename_component(beside "${here}/${name}" ABSOLUTE)
        if(EXISTS "${beside}")
          file(RELATIVE_PATH path ${SOURCE_DIR} ${beside})
        else()
          set(path "${name}")
        endif()
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        set(path "${CMAKE_MATCH_1}")
      else()
        continue()
      endif()
      check_header(${layer} "${shown}" "${line}" "${path}")
    endforeach()
  endforeach()
endforeach()

# The include folders of the top CMakeLists.txt's targets: each library
# exports its own folders (qx_export_headers); the whole tree is none of them.
file(STRINGS ${SOURCE_DIR}/CMakeLists.txt include_lines REGEX "target_include_directories")
foreach(line ${include_lines})
  if(line MATCHES "\\\${CMAKE_SOURCE_DIR}([ \t)]|$)")
    string(STRIP "${line}" line)
    string(APPEND problems "  CMakeLists.txt: the whole source tree on an include path (${line})\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that run upward or sideways between layers:\n${problems}")
endif()
message(STATUS "check_layers: every include points down")
