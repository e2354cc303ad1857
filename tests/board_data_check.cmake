# board_data_check.cmake -- configures throwaway builds with bad board data and checks
# that each is refused with a message naming the setting and the rule; and that a value
# shorter than its field is accepted. Run with cmake -DSOURCE_DIR=... -DWORK_DIR=... -P.

set(_failures "")
set(_n 0)
function(expect_refused name value expected)
    math(EXPR _n "${_n} + 1")
    set(_n ${_n} PARENT_SCOPE)
    set(_dir "${WORK_DIR}/bad-${_n}")
    file(REMOVE_RECURSE "${_dir}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${_dir}" -DBBSTRO_BUILD_TESTS=OFF -DBBSTRO_BUILD_BENCH=OFF
                "-D${name}=${value}"
        RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    file(REMOVE_RECURSE "${_dir}")
    string(FIND "${_err}" "${name} = " _names_it)
    string(FIND "${_err}" "${expected}" _says_it)
    if(_result EQUAL 0)
        set(_failures "${_failures}\n  ${name}=\"${value}\" was accepted" PARENT_SCOPE)
    elseif(_names_it EQUAL -1 OR _says_it EQUAL -1)
        set(_failures "${_failures}\n  ${name}=\"${value}\": the message does not say '${expected}':\n${_err}" PARENT_SCOPE)
    else()
        message(STATUS "refused as it should be: ${name}=\"${value}\"")
    endif()
endfunction()

expect_refused(BBSTRO_DIAL_1 "+00 555$0100" "may not contain \"$\"")
expect_refused(BBSTRO_DIAL_2 "+00 555 0100 99" "15 characters, 1 too many: first page line 16")
expect_refused(BBSTRO_DIAL_1 "+00 555 0100 0100 0100 9" "24 characters, 1 too many")
expect_refused(BBSTRO_MAIL "sysöp@bbs.invalid" "only printable ASCII")
expect_refused(BBSTRO_NODE "2:999/\t999.0" "only printable ASCII")
expect_refused(BBSTRO_NODE "2:9999/9999.9999999999" "22 characters, 1 too many")
expect_refused(BBSTRO_DISTRO_3 "GOURAUDS;PHONG;VOXEL SPACE;TEXEL;MIPMAP"
    "second page line 11: the names joined by \".\" take 39 characters, 1 too many for the field of 38")
expect_refused(BBSTRO_MORE_2 "PALETTES;GLYPH;KERNEL"
    "second page line 14: the names with their marks and spaces take 29 characters, 1 too many for the field of 28")
expect_refused(BBSTRO_WORLD_HQ "NULL;VOID;NONE" "second page line 3 takes 2 names")

# Shorter than the field: accepted (the page pads it).
set(_dir "${WORK_DIR}/good")
file(REMOVE_RECURSE "${_dir}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${_dir}" -DBBSTRO_BUILD_TESTS=OFF -DBBSTRO_BUILD_BENCH=OFF
            "-DBBSTRO_WORLD_HQ=AB;CD" "-DBBSTRO_DIAL_2=+00 555 01 23"
    RESULT_VARIABLE _result ERROR_VARIABLE _err)
if(NOT _result EQUAL 0)
    string(APPEND _failures "\n  short names were refused:\n${_err}")
else()
    file(READ "${_dir}/generated/board_data.h" _header)
    string(FIND "${_header}" "{\"AB\", \"CD\"}" _found)
    if(_found EQUAL -1)
        string(APPEND _failures "\n  board_data.h does not hold the names given:\n${_header}")
    endif()
endif()
file(REMOVE_RECURSE "${_dir}")

# Editing board.cmake and configuring again takes the new value (a cache entry would
# keep the old one), while a -D value still wins over the file.
set(_copy "${WORK_DIR}/edit-source")
set(_dir "${WORK_DIR}/edit-build")
file(REMOVE_RECURSE "${_copy}" "${_dir}")
file(MAKE_DIRECTORY "${_copy}")
foreach(_item CMakeLists.txt board.cmake cmake src tools web tests bench data man)
    file(COPY "${SOURCE_DIR}/${_item}" DESTINATION "${_copy}")
endforeach()
set(_configure "${CMAKE_COMMAND}" -S "${_copy}" -B "${_dir}" -DBBSTRO_BUILD_TESTS=OFF -DBBSTRO_BUILD_BENCH=OFF)
execute_process(COMMAND ${_configure} "-DBBSTRO_DIAL_2=+00 1" RESULT_VARIABLE _r1 OUTPUT_QUIET ERROR_QUIET)
file(READ "${_copy}/board.cmake" _board)
string(REPLACE "board_setting(BBSTRO_DIAL_1 \"+00 555 0100\")" "board_setting(BBSTRO_DIAL_1 \"+00 777 0101\")"
       _board "${_board}")
file(WRITE "${_copy}/board.cmake" "${_board}")
execute_process(COMMAND ${_configure} RESULT_VARIABLE _r2 OUTPUT_QUIET ERROR_QUIET)
file(READ "${_dir}/generated/board_data.h" _header)
string(FIND "${_header}" "\"+00 777 0101\"" _edited)
string(FIND "${_header}" "\"+00 1\"" _kept)
if(NOT _r1 EQUAL 0 OR NOT _r2 EQUAL 0 OR _edited EQUAL -1 OR _kept EQUAL -1)
    string(APPEND _failures "\n  an edit of board.cmake or a -D value was not taken:\n${_header}")
endif()
file(REMOVE_RECURSE "${_copy}" "${_dir}")

if(_failures)
    message(FATAL_ERROR "Board data checks failed:${_failures}")
endif()
message(STATUS "all board data checks passed")
