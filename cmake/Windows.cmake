# Windows.cmake -- what the Windows build adds to the two programs (configured with the
# `windows` preset, see `make windows`): an icon, version information and a manifest in
# each exe; the zip a Windows user downloads.
#
# BBSTRO_ICON_RECORDER is a bbstro-record that runs on the build host: the icon is cut
# from a frame of the show by tools/make-icons.sh.
set(BBSTRO_ICON_RECORDER "" CACHE FILEPATH "A bbstro-record for the build host, which draws the icon's frame")
if(NOT BBSTRO_ICON_RECORDER)
    message(FATAL_ERROR "BBSTRO_ICON_RECORDER is not set: the Windows icon is drawn by a bbstro-record built for this machine")
endif()
set(BBSTRO_ZIP_DIR "${PROJECT_SOURCE_DIR}/build/windows" CACHE PATH "Where the Windows zip is put")

set(_icon "${CMAKE_BINARY_DIR}/icons/bbstro.ico")
add_custom_command(OUTPUT "${_icon}"
    COMMAND "${PROJECT_SOURCE_DIR}/tools/make-icons.sh" "${BBSTRO_ICON_RECORDER}" "${CMAKE_BINARY_DIR}/icons"
    DEPENDS "${PROJECT_SOURCE_DIR}/tools/make-icons.sh" "${BBSTRO_ICON_RECORDER}"
    COMMENT "Cutting the icon from a frame of the show")
add_custom_target(bbstro_icon DEPENDS "${_icon}")

set(BBSTRO_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
set(BBSTRO_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
set(BBSTRO_MANIFEST "${CMAKE_BINARY_DIR}/windows/bbstro.manifest")
configure_file("${PROJECT_SOURCE_DIR}/windows/bbstro.manifest" "${BBSTRO_MANIFEST}" @ONLY)
set(BBSTRO_ICON "${_icon}")

# One resource script per program: the same icon and manifest, its own name (and file
# name, when it is not the target's with .exe).
function(bbstro_windows_resources target description)
    set(BBSTRO_PROGRAM "${target}")
    set(BBSTRO_FILE_NAME "${target}.exe")
    if(ARGC GREATER 2)
        set(BBSTRO_FILE_NAME "${ARGV2}")
    endif()
    set(BBSTRO_DESCRIPTION "${description}")
    set(_rc "${CMAKE_BINARY_DIR}/windows/${target}.rc")
    configure_file("${PROJECT_SOURCE_DIR}/windows/bbstro.rc.in" "${_rc}" @ONLY)
    set_source_files_properties("${_rc}" PROPERTIES OBJECT_DEPENDS "${_icon};${BBSTRO_MANIFEST}")
    target_sources(${target} PRIVATE "${_rc}")
    add_dependencies(${target} bbstro_icon)
endfunction()
bbstro_windows_resources(bbstro "bbstro, the board's advertisement")
bbstro_windows_resources(bbstro-record "bbstro-record, the show as GIF, WebP, PNG or raw frames")
bbstro_windows_resources(bbstro-scr "bbstro, the board's advertisement as a screensaver" bbstro.scr)

# --- The zip: the programs (stripped), README.txt, board-keys.txt, the licence texts --
set(_name "bbstro-${PROJECT_VERSION}-win64")
set(_stage "${CMAKE_BINARY_DIR}/zip/${_name}")
set(_zip "${BBSTRO_ZIP_DIR}/${_name}.zip")
# "Invented" only where they are: a build of another board.cmake carries that board's data.
if(BBSTRO_BOARD_IS_DEFAULT)
    set(BBSTRO_BOARD_ABOUT "The ones built into\nthis download are invented (the numbers use the unassigned country code +00).")
else()
    set(BBSTRO_BOARD_ABOUT "The ones built into\nthis download are the board's that built it (its board.cmake).")
endif()
configure_file("${PROJECT_SOURCE_DIR}/windows/README.txt" "${CMAKE_BINARY_DIR}/windows/README.txt" @ONLY)
# Every key of a board file, for those who have no man: board.toml(5) as plain text
# (groff, without bold or underline), beside README.txt.
configure_file("${PROJECT_SOURCE_DIR}/man/board.toml.5.in" "${CMAKE_BINARY_DIR}/windows/board.toml.5" @ONLY)
find_program(BBSTRO_GROFF groff REQUIRED)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/windows/board-keys.txt"
    COMMAND "${BBSTRO_GROFF}" -man -Tutf8 -P-cbou -rLL=78n -rHY=0 "${CMAKE_BINARY_DIR}/windows/board.toml.5"
            > "${CMAKE_BINARY_DIR}/windows/board-keys.txt"
    DEPENDS "${CMAKE_BINARY_DIR}/windows/board.toml.5"
    COMMENT "Writing board-keys.txt from board.toml(5)")
# The font's credit: the comment its header opens with.
file(READ "${BBSTRO_FONT_DIR}/SDL2/SDL2_gfxPrimitives_font.h" _font)
string(FIND "${_font}" "*/" _end)
string(SUBSTRING "${_font}" 0 ${_end} _font)
string(REGEX REPLACE "^/\\*\n*" "" _font "${_font}")
file(WRITE "${CMAKE_BINARY_DIR}/windows/font-SDL2_gfx.txt"
    "The 8x8 font of the show's text is data from SDL2_gfx (SDL2_gfxPrimitives_font.h):\n\n${_font}")
set(BBSTRO_DEPS_LICENCES "${CMAKE_PREFIX_PATH}/licences" CACHE PATH "Licence texts of the cross-built libraries")
# mingw-w64's runtime (start-up code, winpthreads) is linked into both exes; its licences
# ask for their notices to go with the programs.
set(BBSTRO_MINGW_COPYRIGHT "/usr/share/doc/mingw-w64-x86-64-dev/copyright" CACHE FILEPATH
    "Licence texts of the mingw-w64 runtime linked into the exes")
add_custom_command(OUTPUT "${_zip}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${CMAKE_BINARY_DIR}/zip"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_stage}/licences" "${BBSTRO_ZIP_DIR}"
    COMMAND "${CMAKE_STRIP}" -o "${_stage}/bbstro.exe" "$<TARGET_FILE:bbstro>"
    COMMAND "${CMAKE_STRIP}" -o "${_stage}/bbstro-record.exe" "$<TARGET_FILE:bbstro-record>"
    COMMAND "${CMAKE_STRIP}" -o "${_stage}/bbstro.scr" "$<TARGET_FILE:bbstro-scr>"
    # Text for Notepad: CR LF line ends.
    COMMAND "${CMAKE_COMMAND}" -DIN=${CMAKE_BINARY_DIR}/windows/README.txt -DOUT=${_stage}/README.txt
            -P "${PROJECT_SOURCE_DIR}/cmake/crlf.cmake"
    COMMAND "${CMAKE_COMMAND}" -DIN=${CMAKE_BINARY_DIR}/windows/board-keys.txt -DOUT=${_stage}/board-keys.txt
            -P "${PROJECT_SOURCE_DIR}/cmake/crlf.cmake"
    COMMAND "${CMAKE_COMMAND}" -DIN=${PROJECT_SOURCE_DIR}/LICENSE -DOUT=${_stage}/LICENSE.txt
            -P "${PROJECT_SOURCE_DIR}/cmake/crlf.cmake"
    COMMAND "${CMAKE_COMMAND}" -DIN=${CMAKE_BINARY_DIR}/windows/font-SDL2_gfx.txt -DOUT=${_stage}/licences/font-SDL2_gfx.txt
            -P "${PROJECT_SOURCE_DIR}/cmake/crlf.cmake"
    COMMAND "${CMAKE_COMMAND}" -DIN_DIR=${BBSTRO_DEPS_LICENCES} -DOUT_DIR=${_stage}/licences
            -P "${PROJECT_SOURCE_DIR}/cmake/crlf.cmake"
    COMMAND "${CMAKE_COMMAND}" -DIN=${BBSTRO_MINGW_COPYRIGHT} -DOUT=${_stage}/licences/mingw-w64.txt
            -P "${PROJECT_SOURCE_DIR}/cmake/crlf.cmake"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${_zip}.tmp"
    COMMAND "${CMAKE_COMMAND}" -E chdir "${CMAKE_BINARY_DIR}/zip" zip -q -X -r "${_zip}.tmp" "${_name}"
    COMMAND "${CMAKE_COMMAND}" -E rename "${_zip}.tmp" "${_zip}"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    DEPENDS bbstro bbstro-record bbstro-scr "${CMAKE_BINARY_DIR}/windows/README.txt" "${PROJECT_SOURCE_DIR}/LICENSE"
            "${CMAKE_BINARY_DIR}/windows/board-keys.txt"
            "${CMAKE_BINARY_DIR}/windows/font-SDL2_gfx.txt" "${BBSTRO_MINGW_COPYRIGHT}" "${PROJECT_SOURCE_DIR}/cmake/crlf.cmake"
    COMMENT "Putting ${_name}.zip together")
add_custom_target(windows_zip ALL DEPENDS "${_zip}")
