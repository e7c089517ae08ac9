# The PNG sizes of the installed icon, rendered at build time from the one SVG
# (res/desktop/qx530config.svg) into build/icons/NxN/qx530config.png.
# Sets QX_DESKTOP_DIR and QX_ICON_PNGS (empty without rsvg-convert).
set(QX_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/res/desktop)
set(QX_ICON_PNGS)
if(WIN32)
  return()
endif()
find_program(QX_RSVG_CONVERT rsvg-convert)
if(NOT QX_RSVG_CONVERT)
  message(WARNING "rsvg-convert not found (Debian package librsvg2-bin): only the SVG icon is installed")
  return()
endif()
foreach(size 16 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/qx530config.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${QX_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${QX_DESKTOP_DIR}/qx530config.svg
    DEPENDS ${QX_DESKTOP_DIR}/qx530config.svg
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND QX_ICON_PNGS ${png})
endforeach()
add_custom_target(qx_icons ALL DEPENDS ${QX_ICON_PNGS})
