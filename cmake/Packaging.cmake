# What an installation holds besides the programs and the two private libraries (whose own
# install rules sit beside their targets), and the two Debian packages built from it with
# `cpack -G DEB`: gravelkin (component cli: the command, the engine library, completions,
# its manual page; no Qt) and gravelkin-gui (component gui: the window, the wizard plug-in,
# the desktop entry, the guide; it depends on gravelkin).

# The desktop menu entry, its launcher and the application icon.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/gravelkin-gui DESTINATION bin COMPONENT gui)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/gravelkin.desktop DESTINATION share/applications
        COMPONENT gui)
install(FILES ${PROJECT_SOURCE_DIR}/app/resources/app.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME gravelkin.svg COMPONENT gui)

# The user guide, as program data rather than under share/doc (which minimal Debian
# systems leave out), so that Help always finds it.
file(GLOB gk_guide_files CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/docs/*.html ${PROJECT_SOURCE_DIR}/docs/*.css
  ${PROJECT_SOURCE_DIR}/docs/*.png ${PROJECT_SOURCE_DIR}/docs/*.svg)
install(FILES ${gk_guide_files} DESTINATION share/gravelkin COMPONENT gui)

# Shell completions for gravelkin.
install(FILES ${PROJECT_SOURCE_DIR}/completions/gravelkin.bash
        DESTINATION share/bash-completion/completions RENAME gravelkin COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/completions/_gravelkin DESTINATION share/zsh/vendor-completions
        COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/completions/gravelkin.fish
        DESTINATION share/fish/vendor_completions.d COMPONENT cli)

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
# A manual page made by help2man from PROGRAM's --help and --version, with the sections
# that --help does not hold (exit status, environment, files, examples, see also) taken
# from INCLUDE when one is given.
function(gk_manual_page page program summary include)
  set(include_option)
  set(include_depends)
  if(include)
    set(include_option --include=${include})
    set(include_depends ${include})
  endif()
  add_custom_command(OUTPUT ${gk_generated}/${page}.1.gz
    COMMAND ${GK_HELP2MAN} --no-info --section=1 --name=${summary} ${include_option}
      --output=${gk_generated}/${page}.1 ${program}
    COMMAND ${GK_GZIP} -9nf ${gk_generated}/${page}.1
    DEPENDS ${program} ${include_depends} VERBATIM)
endfunction()

gk_gzip_copy(${PROJECT_SOURCE_DIR}/packaging/changelog changelog)
list(APPEND gk_built_files ${gk_generated}/changelog.gz)
if(GK_HELP2MAN)
  # help2man makes a section only of the headings it knows (Options, Environment, Files,
  # Examples) and of one written *Like this*: --help's "Exit status:" is turned into one.
  file(GENERATE OUTPUT ${gk_generated}/gravelkin
    CONTENT "#!/bin/sh\n$<TARGET_FILE:gravelkin> \"$@\" | sed 's/^Exit status:$/*Exit status*/'\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  gk_manual_page(gravelkin ${gk_generated}/gravelkin
    "find text in many files and replace, insert or delete it"
    ${PROJECT_SOURCE_DIR}/packaging/gravelkin.h2m)
  add_custom_command(OUTPUT ${gk_generated}/gravelkin.1.gz APPEND DEPENDS gravelkin)
  gk_manual_page(replacer $<TARGET_FILE:replacer>
    "the File Modifier: find and replace text in many files, in a window" "")
  # gravelkin-gui's page is made from the window program started under that name, as the
  # installed launcher starts it.
  file(GENERATE OUTPUT ${gk_generated}/gravelkin-gui
    CONTENT "#!/bin/bash\nexec -a gravelkin-gui $<TARGET_FILE:replacer> \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  gk_manual_page(gravelkin-gui ${gk_generated}/gravelkin-gui
    "the File Modifier: find and replace text in many files, in a window" "")
  add_custom_command(OUTPUT ${gk_generated}/gravelkin-gui.1.gz APPEND DEPENDS replacer)
  list(APPEND gk_built_files ${gk_generated}/gravelkin.1.gz ${gk_generated}/replacer.1.gz
       ${gk_generated}/gravelkin-gui.1.gz)
  install(FILES ${gk_generated}/gravelkin.1.gz DESTINATION share/man/man1 COMPONENT cli)
  install(FILES ${gk_generated}/replacer.1.gz ${gk_generated}/gravelkin-gui.1.gz
          DESTINATION share/man/man1 COMPONENT gui)
else()
  message(WARNING "help2man not found: no manual pages (scripts/install-deps.sh installs it)")
endif()
add_custom_target(gk_package_files ALL DEPENDS ${gk_built_files})
# Each package carries the copyright file and the change log in its own doc folder.
foreach(component cli gui)
  set(package gravelkin)
  if(component STREQUAL gui)
    set(package gravelkin-gui)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${gk_generated}/changelog.gz
          DESTINATION share/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli gui)
set(CPACK_PACKAGE_NAME gravelkin)
set(CPACK_PACKAGE_VENDOR Gravelkin)
set(CPACK_PACKAGE_CONTACT "Gravelkin developers <devel@gravelkin.org>")
set(CPACK_DEBIAN_CLI_PACKAGE_NAME gravelkin)
set(CPACK_DEBIAN_GUI_PACKAGE_NAME gravelkin-gui)
# Each description is a summary line, then paragraphs that `apt show` prints as they stand
# (CPack puts the leading space before every later line and a full stop in empty ones).
set(CPACK_DEBIAN_CLI_DESCRIPTION [=[batch find and replace in many files, on the command line
Gravelkin finds up to three terms chained by And/Or, patterns, or kinds of
text such as numbers, web addresses and IP addresses, in every file below a
folder, and shows the matching lines, or replaces the found places, inserts
text next to them or deletes them, in place (with undo) or into a copy.

This package holds the command gravelkin, which also works as a filter like
sed, and its engine. The window is in the package gravelkin-gui.]=])
set(CPACK_DEBIAN_GUI_DESCRIPTION [=[batch find and replace in many files, in a window
Gravelkin finds up to three terms chained by And/Or, patterns, or kinds of
text such as numbers, web addresses and IP addresses, in every file below a
folder, and replaces the found places, inserts text next to them or deletes
them.

This package holds the window gravelkin-gui: look at every found place as
text or bytes before writing, switch single places off, give single files
their own settings, or let a wizard ask the common cases.]=])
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
# programs themselves; the two private libraries are found in /usr/lib/gravelkin, which the
# dynamic linker's cache never lists (no ldconfig needed). The command links no Qt, so
# its package needs none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack still adds ldconfig calls to postinst and postrm for any library one folder below
# /usr/lib. They are harmless (ldconfig does not look into /usr/lib/gravelkin); empty
# maintainer scripts in their place would only trade lintian's warning for another.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# The window uses the engine library of the same version from the command's package; the
# icon plug-in that draws its SVG artwork is loaded at run time, so no library dependency
# names it.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "gravelkin (= ${PROJECT_VERSION}), libqt6svg6")
set(CPACK_STRIP_FILES ON)
include(CPack)
