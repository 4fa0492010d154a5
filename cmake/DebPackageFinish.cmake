# Run by cpack once it has written the Debian package (CPACK_POST_BUILD_SCRIPTS),
# for a correction CPack has no setting for: its Installed-Size adds up sizes
# through symbolic links, so the links in /usr/bin and the program folder's
# links to its data count as their targets again. dpkg-gencontrol's count is
# what dpkg expects: each file's size in KiB rounded up, and 1 for each
# folder and link.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND ${DPKG_DEB} -R "${package}" "${tree}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dpkg-deb -R ${package} failed")
    endif()

    file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
    set(kib 0)
    foreach(entry IN LISTS entries)
        if(entry MATCHES "^${tree}/DEBIAN(/|$)")
            continue()
        endif()
        if(IS_SYMLINK "${entry}" OR IS_DIRECTORY "${entry}")
            math(EXPR kib "${kib} + 1")
        else()
            file(SIZE "${entry}" bytes)
            math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
        endif()
    endforeach()
    file(READ "${tree}/DEBIAN/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")

    set(compression gzip)
    if(CPACK_DEBIAN_COMPRESSION_TYPE)
        set(compression ${CPACK_DEBIAN_COMPRESSION_TYPE})
    endif()
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Z${compression} --build "${tree}" "${package}"
                    OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dpkg-deb --build ${tree} failed")
    endif()
    file(REMOVE_RECURSE "${tree}")
endforeach()
