# `cmake --install BUILD --prefix PREFIX` puts the programs and the two
# libraries, as build/bin holds them, into PREFIX/libexec/mantole, and what they
# read that is the same on every architecture (the stub and the icon
# library, which are Windows programs, the language files, the help pages,
# the picture, the sounds, the icons) into PREFIX/share/mantole. The
# programs find all of it beside themselves (the folder of the running
# program is that of the file a link leads to), so the program folder holds
# a relative link to each of those files: one layout for build/bin and an
# install. The commands are relative links in PREFIX/bin; the application
# entry, the icon, the manual pages, the shell completion and the AppStream
# description go where the desktop and the tools look, PREFIX/share.
#
# The program folder is under libexec: the programs are started through
# the links in bin, and the libraries beside them are private, loaded at run
# time by their full path (the programs link no library of ours, so no RPATH
# is needed, and nothing for ldconfig). Libraries are not programs: 0644.

set(MANTOLE_PROGRAM_DIR libexec/mantole)
set(MANTOLE_DATA_DIR share/mantole)
set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

install(TARGETS mantole mantole-cli mantole-shell RUNTIME DESTINATION ${MANTOLE_PROGRAM_DIR})
install(TARGETS ziplib unzlib iconlib LIBRARY DESTINATION ${MANTOLE_PROGRAM_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# SfxStub64.bin only serves the tests under wine64: the executables we
# write carry the 32-bit stub, which every Windows runs.
set(data_files SfxStub.bin icones.dll matrix.gif 11.wav 12.wav 21.wav 22.wav 3.wav 4.wav error.wav)
foreach(language french english deutsch italiano espanol)
    list(APPEND data_files ${language}.lgn)
endforeach()
foreach(page velmorak velmorak_d velmorak_e velmorak_i velmorak_s)
    list(APPEND data_files ${page}.html)
endforeach()
set(data_paths ${data_files})
list(TRANSFORM data_paths PREPEND ${bin}/)
install(FILES ${data_paths} DESTINATION ${MANTOLE_DATA_DIR})
# The icon, in the data folder for the per-user menu entries, and in the
# system's theme.
install(DIRECTORY ${bin}/icons DESTINATION ${MANTOLE_DATA_DIR})
install(DIRECTORY ${bin}/icons/hicolor DESTINATION share/icons)

set(links ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${links}/program)
foreach(file ${data_files} icons)
    file(CREATE_LINK ../../${MANTOLE_DATA_DIR}/${file} ${links}/program/${file} SYMBOLIC)
    install(FILES ${links}/program/${file} DESTINATION ${MANTOLE_PROGRAM_DIR})
endforeach()
# The mark of an installed copy: settings go to each user's folders, also
# for root, who could write here.
install(FILES ${PROJECT_SOURCE_DIR}/data/mantole.installed DESTINATION ${MANTOLE_PROGRAM_DIR})

foreach(program mantole mantole-cli mantole-shell)
    file(CREATE_LINK ../${MANTOLE_PROGRAM_DIR}/${program} ${links}/${program} SYMBOLIC)
    install(PROGRAMS ${links}/${program} DESTINATION bin)
endforeach()

# The manual pages and the changelog compressed as Debian wants them: the
# best compression, no name or time stamp inside (the same bytes from
# every build).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(docs ${CMAKE_BINARY_DIR}/docs)
set(compressed)
foreach(source man/mantole.1 man/mantole-cli.1 man/mantole-shell.1 debian/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${docs}/${name}.gz
                       COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/${source} ${docs}/${name}
                       COMMAND ${GZIP_PROGRAM} -9nf ${docs}/${name}
                       DEPENDS ${PROJECT_SOURCE_DIR}/data/${source}
                       VERBATIM)
    list(APPEND compressed ${docs}/${name}.gz)
endforeach()
add_custom_target(docs ALL DEPENDS ${compressed})
install(FILES ${docs}/mantole.1.gz ${docs}/mantole-cli.1.gz ${docs}/mantole-shell.1.gz DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${docs}/changelog.gz DESTINATION share/doc/mantole)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/mantole-cli DESTINATION share/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.example.mantole.metainfo.xml DESTINATION share/metainfo)

# The application entry names the wizard by the prefix it is installed
# under, known only at install time (--prefix, or /usr for the package).
# Written under a name of its own per run: an install and a package may be
# made from one build at once.
install(CODE "
    file(READ \"${PROJECT_SOURCE_DIR}/data/mantole.desktop.in\" entry)
    set(MANTOLE_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${MANTOLE_PROGRAM_DIR}/mantole\")
    string(CONFIGURE \"\${entry}\" entry @ONLY)
    string(RANDOM LENGTH 12 run)
    set(made \"${CMAKE_BINARY_DIR}/install-links/mantole-\${run}.desktop\")
    file(WRITE \"\${made}\" \"\${entry}\")
    file(INSTALL \"\${made}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\" RENAME mantole.desktop)
    file(REMOVE \"\${made}\")
")

# The Dolphin service menus and Nemo actions for every user, named in each
# shipped language: written by the built mantole-shell (which reads its
# language files beside itself) into the staging folder, naming the
# programs where they will be. They are then files of the package, which
# dpkg removes with it. Listed in the install manifest as install() would.
install(CODE "
    set(share \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share\")
    execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env QT_QPA_PLATFORM=offscreen
                            \"$<TARGET_FILE:mantole-shell>\" --register-all-users \"\${share}\"
                            \"\${CMAKE_INSTALL_PREFIX}/${MANTOLE_PROGRAM_DIR}/\"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR \"mantole-shell --register-all-users failed: \${failed}\")
    endif()
    foreach(menu kio/servicemenus/mantole-zip.desktop kio/servicemenus/mantole-exe.desktop
                 nemo/actions/mantole-zip-to-exe.nemo_action nemo/actions/mantole-exe-to-zip.nemo_action
                 nemo/actions/mantole-open.nemo_action)
        message(STATUS \"Installing: \${share}/\${menu}\")
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${share}/\${menu}\")
    endforeach()
")

# `cpack -G DEB` in the build folder: the Debian package of what the build
# made, its dependencies computed by dpkg-shlibdeps from the programs and
# libraries it holds. scripts/make-deb.sh makes the build for it, with
# Debian's hardening flags. The programs and libraries go in stripped, their
# debugging symbols into mantole-dbgsym (a .ddeb beside the .deb), found by
# their build id.
set(CPACK_PACKAGE_NAME mantole)
set(CPACK_PACKAGE_VENDOR "Mantole")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes self-extracting Windows executables from ZIP archives, and back")
# The summary is the synopsis line; this is the long description after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A wizard turns a ZIP archive into a self-extracting Windows executable with
its own title, icon, message, proposed folder, overwrite rules and a command
run after extraction, and turns such an executable back into the identical
archive. It also lists, tests, adds to and deletes from archives.
mantole-cli does the same from a terminal, and the file managers' menus
(Dolphin, GNOME Files, Nemo, Thunar) can call it on a selected file.")
set(CPACK_PACKAGE_CONTACT "Mantole developers <mantole@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Errors of the menus' handler go to a desktop notification when it can;
# Qt's own dialogs speak the wizard's language with Qt's translations.
# Help pages and "show in folder" open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libnotify-bin, qt6-translations-l10n, xdg-utils")
# Executables are signed through osslsigncode, only when asked for.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "osslsigncode")
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebPackageFinish.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
