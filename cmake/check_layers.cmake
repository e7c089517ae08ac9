# Fails when a source file includes a header of a folder above its own: each
# folder may include only itself and the folders it is built on.
#   cmake -DSOURCE_DIR=<tree> -P cmake/check_layers.cmake
# The layers, lowest first: base; link and store; ops and sim; i18n; trace;
# res; app and ctl on top. tests/, bench/ and tools/ may include anything.
set(allowed_base  base)
set(allowed_link  base link)
set(allowed_store base store)
set(allowed_ops   base link ops)
set(allowed_sim   base link sim)
set(allowed_i18n  base link store ops i18n)
set(allowed_trace base link i18n trace)
set(allowed_res   res)
set(allowed_app   base link store ops i18n trace res app)
set(allowed_ctl   base link store ops i18n trace ctl)
set(layers base link store ops sim i18n trace res app ctl)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: give -DSOURCE_DIR=<source tree>")
endif()

set(problems "")
foreach(layer ${layers})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.h.in)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"(([^\"/]+)/[^\"]*)\".*" "\\2" folder "${line}")
      list(FIND layers ${folder} known)
      list(FIND allowed_${layer} ${folder} permitted)
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
      if(known GREATER -1 AND permitted EQUAL -1)
        string(APPEND problems "  ${shown}: ${layer}/ may not include ${folder}/ (${line})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that run upward or sideways between layers:\n${problems}")
endif()
message(STATUS "check_layers: every include points down")
