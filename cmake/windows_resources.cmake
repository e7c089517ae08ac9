# The Windows programs' icon and version resource: the icon file is made at
# build time from the one SVG (res/desktop/qx530config.svg) with rsvg-convert
# and icotool (Debian packages librsvg2-bin and icoutils), and each program
# gets an .rc of its own from res/windows/program.rc.in, compiled by the
# mingw windres. Included at the end of the top-level CMakeLists.txt.
if(NOT WIN32)
  return()
endif()
enable_language(RC)
find_program(QX_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(QX_ICOTOOL icotool REQUIRED)

set(icon_dir ${CMAKE_BINARY_DIR}/windows-icon)
set(QX_WINDOWS_ICON ${icon_dir}/qx530config.ico)
set(pngs)
foreach(size 16 24 32 48 64 256)
  set(png ${icon_dir}/${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND ${QX_RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
            ${CMAKE_SOURCE_DIR}/res/desktop/qx530config.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/res/desktop/qx530config.svg
    VERBATIM)
  list(APPEND pngs ${png})
endforeach()
# The 256-pixel image is kept as PNG inside the icon (--raw), as Windows
# expects of that size; the small ones as bitmaps.
list(REMOVE_ITEM pngs ${icon_dir}/256.png)
add_custom_command(OUTPUT ${QX_WINDOWS_ICON}
  COMMAND ${QX_ICOTOOL} --create --output=${QX_WINDOWS_ICON} ${pngs} --raw=${icon_dir}/256.png
  DEPENDS ${pngs} ${icon_dir}/256.png
  COMMENT "Making the Windows icon"
  VERBATIM)
add_custom_target(qx_windows_icon DEPENDS ${QX_WINDOWS_ICON})

set(QX_RC_COMPANY VELDO)
set(QX_RC_PRODUCT "VELDO QX530RM-V3 Config")
set(QX_RC_COPYRIGHT "Copyright (c) 2026 the qx530config developers. MIT licence.")
set(QX_RC_ICON ${QX_WINDOWS_ICON})
function(qx_windows_resource target description)
  set(QX_RC_NAME ${target})
  set(QX_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_BINARY_DIR}/generated/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/res/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${QX_WINDOWS_ICON})
  add_dependencies(${target} qx_windows_icon)
endfunction()

qx_windows_resource(qx530config "QX530RM-V3 door access controller configuration and test")
qx_windows_resource(qx530ctl "QX530RM-V3 door access controller command-line tool")
