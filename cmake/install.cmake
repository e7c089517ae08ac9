# Installation like any Linux program, and the Debian package built from it:
#   cmake --install build --prefix /usr/local
#   cmake --build build --target package     -> build/qx530config_<version>_<arch>.deb
# Included at the end of the top-level CMakeLists.txt.
include(GNUInstallDirs)

install(TARGETS qx530config RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET qx530sim)
  install(TARGETS qx530sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The command-line tool joins them when the build has it, wherever in the tree
# its target is defined: the check runs once the whole tree has been read.
function(qx_install_command_line_tool)
  if(TARGET qx530ctl)
    install(TARGETS qx530ctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qx_install_command_line_tool)

if(WIN32)
  return()   # the Windows build is delivered as a folder, not installed this way
endif()

# Desktop entry and icon (its PNGs are rendered by cmake/icons.cmake). The
# entry's name, the icon's name and the window class are all "qx530config", so
# that menus and docks tie the three together.
install(FILES ${QX_DESKTOP_DIR}/qx530config.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QX_DESKTOP_DIR}/qx530config.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

foreach(png ${QX_ICON_PNGS})
  get_filename_component(size_dir ${png} DIRECTORY)
  get_filename_component(size ${size_dir} NAME)
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()

# Debian package. dpkg-shlibdeps finds the libraries the programs link
# (Qt 6, ALSA, the C and C++ run-times); the fonts the window asks for by name
# are added by hand.
set(QX_PACKAGE_MAINTAINER "qx530config maintainers <maintainers@qx530config.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qx530config)
set(CPACK_PACKAGE_VENDOR VELDO)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration and test tool for the QX530RM-V3 door access controller")
# One line of the package's long description each.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Finds the controller on a serial port at one of twelve line settings, reads"
  "its identity, sets its clock, registers a reader and a test card, changes its"
  "line settings, watches its inputs, drives its outputs and runs the automatic"
  "production test. English, simplified and traditional Chinese."
  "Includes qx530sim, a simulated controller on a pseudo-terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
include(CPack)
