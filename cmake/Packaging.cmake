# What an installation holds besides the programs and the two private libraries (whose own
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

# Shell completions for gravelkin.
install(FILES ${PROJECT_SOURCE_DIR}/completions/gravelkin.bash
        DESTINATION share/bash-completion/completions RENAME gravelkin)
install(FILES ${PROJECT_SOURCE_DIR}/completions/_gravelkin DESTINATION share/zsh/vendor-completions)

# Manual pages, made at build time from each program's --help and --version, and the
# package's change log; all compressed the way Debian expects (gzip -9n: no time stamp).
find_program(GK_HELP2MAN help2man)
find_program(GK_GZIP gzip REQUIRED)
set(gk_generated ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${gk_generated})
set(gk_built_files)
function(gk_gzip_copy source name)
  add_custom_command(OUTPUT ${gk_generated}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${gk_generated}/${name}
    COMMAND ${GK_GZIP} -9nf ${gk_generated}/${name}
    DEPENDS ${source} VERBATIM)
endfunction()
function(gk_manual_page program summary)
  add_custom_command(OUTPUT ${gk_generated}/${program}.1.gz
    COMMAND ${GK_HELP2MAN} --no-info --section=1 --name=${summary}
      --output=${gk_generated}/${program}.1 $<TARGET_FILE:${program}>
    COMMAND ${GK_GZIP} -9nf ${gk_generated}/${program}.1
    DEPENDS ${program} VERBATIM)
endfunction()

gk_gzip_copy(${PROJECT_SOURCE_DIR}/packaging/changelog changelog)
list(APPEND gk_built_files ${gk_generated}/changelog.gz)
if(GK_HELP2MAN)
  gk_manual_page(gravelkin "find text in many files and replace, insert or delete it")
  gk_manual_page(replacer "the File Modifier: find and replace text in many files, in a window")
  gk_gzip_copy(${PROJECT_SOURCE_DIR}/packaging/gravelkin-gui.1 gravelkin-gui.1)
  set(gk_manual_pages ${gk_generated}/gravelkin.1.gz ${gk_generated}/replacer.1.gz
      ${gk_generated}/gravelkin-gui.1.gz)
  list(APPEND gk_built_files ${gk_manual_pages})
  install(FILES ${gk_manual_pages} DESTINATION share/man/man1)
else()
  message(WARNING "help2man not found: no manual pages (scripts/install-deps.sh installs it)")
endif()
add_custom_target(gk_package_files ALL DEPENDS ${gk_built_files})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${gk_generated}/changelog.gz
        DESTINATION share/doc/gravelkin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gravelkin)
set(CPACK_PACKAGE_VENDOR Gravelkin)
set(CPACK_PACKAGE_CONTACT "Gravelkin developers <devel@gravelkin.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch find and replace in many files")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Gravelkin lists files (one by one, or every file below a folder), finds
 up to three terms chained by And/Or, or kinds of text such as numbers, web
 addresses and IP addresses, in the whole file, a byte block or a window of
 each line, and replaces them, inserts text next to them or deletes them.
 It comes as a desktop program (gravelkin-gui) and a command-line program
 (gravelkin) that also works as a filter, like sed.]=])
# The project is MIT-licensed; the copyright file says so in Debian's own form.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://gravelkin.example.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps (from dpkg-dev) works out the Qt, C++ and C runtime packages from the
# programs themselves; the two private libraries are found inside the package, in
# /usr/lib/gravelkin, which the dynamic linker's cache never lists (no ldconfig needed).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack still adds ldconfig calls to postinst and postrm for any library one folder below
# /usr/lib. They are harmless (ldconfig does not look into /usr/lib/gravelkin); empty
# maintainer scripts in their place would only trade lintian's warning for another.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# The icon plug-in that draws the SVG artwork is loaded at run time, so no library
# dependency names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_STRIP_FILES ON)
include(CPack)
