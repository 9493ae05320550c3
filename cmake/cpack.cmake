# The Debian package: `cpack` in a build directory (with the GUI built) makes
# lumi_<version>_<arch>.deb holding lumi, lumi-peer, the desktop entry, the
# icons, the AppStream file, the manual pages, the bash completion, the
# copyright file and the changelog (packaging/CMakeLists.txt), and the
# documentation under share/doc/lumi. tests/package/test_debian.sh holds it
# to lintian.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/docs/protocol.md DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)
# Where no packaging rules name them, the data's provenance still travels.
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/packaging/CMakeLists.txt)
  install(FILES ${PROJECT_SOURCE_DIR}/data/font/SOURCES.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME FONT-SOURCES.md OPTIONAL)
  install(FILES ${PROJECT_SOURCE_DIR}/data/ime/SOURCES.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME IME-SOURCES.md OPTIONAL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "lumi developers")
# A project address (Debian refuses localhost); the changelog's entries, the
# copyright file and the AppStream file name the same one.
set(CPACK_PACKAGE_CONTACT "lumi developers <lumi@lumi-serial.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://lumi-serial.org/")
# The synopsis stays under 80 characters and each line of the long
# description within 80 columns (lintian checks both); a blank line starts a
# new paragraph.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial-port tool with its own editor, file transfer and Chinese input")
set(CPACK_PACKAGE_DESCRIPTION [[
lumi opens one serial port, shows every received byte in its own text
editor, sends each typed line on Enter and moves whole files over the same
wire with a small frame protocol. It brings its own Chinese input method
(pinyin, wubi, full-width punctuation) and its own stroke font for ASCII and
all of GB2312; all text is GBK. A capture log, time stamps, hex display and
hex send are each a command-line option, a word in lumi.txt or a menu item.

lumi-peer speaks the same protocol from the command line, for a machine
without a display or a script, and can stand in for a board through a
pseudo-terminal.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# ... and without the compiler's notes, as dh_strip leaves Debian's programs.
set(CPACK_LUMI_STRIP ${CMAKE_STRIP})
if(CMAKE_STRIP AND EXISTS ${PROJECT_SOURCE_DIR}/packaging/debian/strip.cmake)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian/strip.cmake)
endif()
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# dpkg-shlibdeps reads the libraries the programs really link; without it the
# dependencies are named by hand (Debian 12 names).
find_program(LUMI_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(LUMI_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libgtk-3-0 (>= 3.22), libglib2.0-0, libcairo2, libpango-1.0-0, libgdk-pixbuf-2.0-0")
endif()
# The desktop entry's icon shows in menus once the icon cache knows it; the
# desktop database is refreshed by the triggers of the packages that own it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")

include(CPack)
