# What an installation holds besides the programs and the two libraries (whose own
# install rules sit beside their targets), and the Debian package built from it with
# `cpack -G DEB`.

# The desktop menu entry, its launcher and the application icon.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/gravelkin-gui DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/gravelkin.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/app/resources/app.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME gravelkin.svg)

# The user guide, as program data rather than under share/doc (which minimal Debian
# systems leave out), so that Help always finds it.
file(GLOB gk_guide_files CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/docs/*.html ${PROJECT_SOURCE_DIR}/docs/*.css
  ${PROJECT_SOURCE_DIR}/docs/*.png ${PROJECT_SOURCE_DIR}/docs/*.svg)
install(FILES ${gk_guide_files} DESTINATION share/gravelkin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gravelkin)
set(CPACK_PACKAGE_VENDOR Gravelkin)
set(CPACK_PACKAGE_CONTACT "Gravelkin developers <gravelkin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "The File Modifier: batch find and replace in many files")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Gravelkin lists files (one by one, or every file below a folder), finds up to three\n terms chained by And/Or, or kinds of text such as numbers, web addresses and IP\n addresses, in the whole file, a byte block or a window of each line, and replaces\n them, inserts text next to them or deletes them. It comes as a desktop program\n (replacer) and a command-line program (gravelkin).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (from dpkg-dev) works out the Qt, C++ and C runtime packages from the
# programs themselves; the two private libraries are found inside the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# The icon plug-in that draws the SVG artwork is loaded at run time, so no library
# dependency names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_STRIP_FILES ON)
include(CPack)
