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

# Manual pages, gzip-compressed as Debian wants them (-n: no name or time
# stamp, so that the same page always gives the same file).
set(QX_MAN_PAGES)
foreach(program qx530config qx530ctl qx530sim)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/man/${program}.1 > ${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${program}.1
    VERBATIM)
  list(APPEND QX_MAN_PAGES ${page})
endforeach()
set(QX_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${QX_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/res/debian/changelog > ${QX_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/res/debian/changelog
  VERBATIM)
add_custom_target(qx_docs ALL DEPENDS ${QX_MAN_PAGES} ${QX_CHANGELOG})
install(FILES ${QX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/res/completion/qx530ctl
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${QX_DESKTOP_DIR}/invalid.qx530config.qx530config.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/res/debian/copyright ${QX_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package. dpkg-shlibdeps finds the libraries the programs link
# (Qt 6, ALSA, the C and C++ run-times); the fonts the window asks for by name
# are added by hand.
set(QX_PACKAGE_MAINTAINER "qx530config maintainers <maintainers@qx530config.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qx530config)
set(CPACK_PACKAGE_VENDOR VELDO)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure and test QX530RM-V3 door access controllers")
# One line of the package's long description each; CPack turns "" into the " ." of an empty line.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Service technicians and production-line testers use this tool to set up"
  "and check a QX530RM-V3 door access controller over a serial port"
  "(RS-232, or RS-485 through an adapter)."
  ""
  "The window program qx530config finds the controller on COM1 to COM16 at"
  "one of twelve line settings, reads its identity, sets its clock,"
  "registers a card reader and a test card, triggers alarms, changes its"
  "line setting, watches its door inputs, drives its outputs and runs the"
  "automatic production test. Its texts are in English, simplified Chinese"
  "and traditional Chinese."
  ""
  "qx530ctl runs the same operations from a shell or a script, with text or"
  "JSON output; qx530sim is a simulated controller on a pseudo-terminal for"
  "trying both without the hardware.")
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
