# Install.cmake -- what `cmake --install` puts in place: the programs (in the games
# directory, as Debian has it for games), the desktop entry, the AppStream metainfo, the
# icons cut from the show's own picture, the man pages (board.toml(5) among them), the
# README and the screensaver's registration.
# Included at the end of the top-level CMakeLists.txt, once every program is a target.

set(BBSTRO_APP_ID io.github.bbstro.bbstro)

set(BBSTRO_PROGRAMS bbstro bbstro-record)
set(BBSTRO_MAN_PAGES bbstro.6 bbstro-record.1 board.toml.5)
if(TARGET bbstro-saver)
    list(APPEND BBSTRO_PROGRAMS bbstro-saver)
    list(APPEND BBSTRO_MAN_PAGES bbstro-saver.6)
endif()
if(TARGET bbstro-term)
    list(APPEND BBSTRO_PROGRAMS bbstro-term)
    list(APPEND BBSTRO_MAN_PAGES bbstro-term.1)
endif()
install(TARGETS ${BBSTRO_PROGRAMS} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The icons: a square of one frame, scaled by nearest pixel (tools/make-icons.sh).
find_program(BBSTRO_CONVERT convert)
if(NOT BBSTRO_CONVERT)
    message(FATAL_ERROR "ImageMagick's convert not found: the icons are cut from a frame of the show with it "
                        "(Debian package imagemagick)")
endif()
set(_icons "${CMAKE_BINARY_DIR}/icons")
set(_icon_files "${_icons}/bbstro.ico")
foreach(_size 16 22 24 32 48 64 128 256)
    list(APPEND _icon_files "${_icons}/hicolor/${_size}x${_size}/apps/${BBSTRO_APP_ID}.png")
endforeach()
set(_icon_recorder $<TARGET_FILE:bbstro-record>)
if(CMAKE_CROSSCOMPILING)
    # A cross build's recorder runs under the toolchain's emulator (qemu-user): one command
    # for make-icons.sh.
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        message(FATAL_ERROR "A cross build cuts its icons with its own bbstro-record: CMAKE_CROSSCOMPILING_EMULATOR "
                            "(qemu-user, Debian package qemu-user-static) must run it")
    endif()
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\" \"" _emulator)
    set(_icon_recorder "${CMAKE_BINARY_DIR}/icons-recorder.sh")
    file(GENERATE OUTPUT "${_icon_recorder}"
         CONTENT "#!/bin/sh\nexec \"${_emulator}\" \"$<TARGET_FILE:bbstro-record>\" \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
add_custom_command(OUTPUT ${_icon_files}
    COMMAND "${PROJECT_SOURCE_DIR}/tools/make-icons.sh" "${_icon_recorder}" "${_icons}"
    DEPENDS bbstro-record "${PROJECT_SOURCE_DIR}/tools/make-icons.sh"
    COMMENT "Cutting the icons from a frame of the show")
add_custom_target(bbstro-icons ALL DEPENDS ${_icon_files})
install(DIRECTORY "${_icons}/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")

# Desktop entries, metainfo, screensaver settings and man pages, configured with the
# install paths and the version.
set(BBSTRO_PROVIDES "")
foreach(_program ${BBSTRO_PROGRAMS})
    string(APPEND BBSTRO_PROVIDES "    <binary>${_program}</binary>\n")
endforeach()
set(BBSTRO_FULL_HACK "${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver/bbstro-saver")
set(_data "${CMAKE_BINARY_DIR}/data")
function(bbstro_install_data name destination)
    configure_file("${PROJECT_SOURCE_DIR}/data/${name}.in" "${_data}/${name}" @ONLY)
    install(FILES "${_data}/${name}" DESTINATION "${destination}")
endfunction()
bbstro_install_data(${BBSTRO_APP_ID}.desktop "${CMAKE_INSTALL_DATADIR}/applications")
bbstro_install_data(${BBSTRO_APP_ID}.metainfo.xml "${CMAKE_INSTALL_DATADIR}/metainfo")

# The README, which the man pages point to for everything beyond them (board.toml(5) lists
# every key of a board file).
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

foreach(_page ${BBSTRO_MAN_PAGES})
    configure_file("${PROJECT_SOURCE_DIR}/man/${_page}.in" "${CMAKE_BINARY_DIR}/man/${_page}" @ONLY)
    string(REGEX REPLACE ".*\\." "" _section "${_page}")
    install(FILES "${CMAKE_BINARY_DIR}/man/${_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${_section}")
endforeach()

if(TARGET bbstro-saver)
    # XScreenSaver's settings dialog reads config/<hack>.xml; other desktops' screensaver
    # settings read applications/screensavers.
    bbstro_install_data(bbstro-saver.xml "${CMAKE_INSTALL_DATADIR}/xscreensaver/config")
    bbstro_install_data(bbstro-saver.desktop "${CMAKE_INSTALL_DATADIR}/applications/screensavers")
    # The hack, where XScreenSaver looks for hacks: a relative link to the program.
    file(RELATIVE_PATH _hack_target "${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver"
         "${CMAKE_INSTALL_FULL_BINDIR}/bbstro-saver")
    install(CODE "
        set(_dir \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver\")
        file(MAKE_DIRECTORY \"\${_dir}\")
        message(STATUS \"Installing: \${_dir}/bbstro-saver -> ${_hack_target}\")
        file(CREATE_LINK \"${_hack_target}\" \"\${_dir}/bbstro-saver\" SYMBOLIC)")
endif()
