# BoardData.cmake -- checks the board's settings against the pages' layout and writes
# board_data.h for the build. Every rule here keeps each ink pixel of the pages, shadows
# included, inside the 320x200 picture: a character with ink in all eight columns may
# stand at position 38 at most on a line at x = 10 (its shadow reaches x + 8 <= 319).

set(_bbstro_board_errors "")

function(_bbstro_fail name value rule)
    set(_bbstro_board_errors "${_bbstro_board_errors}\n  ${name} = \"${value}\": ${rule}" PARENT_SCOPE)
endfunction()

# Printable ASCII: the pages are drawn from code page 437, whose other codes are graphics.
function(_bbstro_check_ascii name value)
    string(REGEX MATCH "^[ -~]*$" _ok "${value}")
    if(NOT _ok STREQUAL value)
        _bbstro_fail("${name}" "${value}" "only printable ASCII characters (codes 32 to 126) are allowed")
        set(_bbstro_board_errors "${_bbstro_board_errors}" PARENT_SCOPE)
    endif()
endfunction()

# A value placed after fixed text on a line: `before` characters (leading spaces and
# text) come before it and `after` non-space characters follow it on the same line.
function(_bbstro_check_fits name value where before after)
    string(LENGTH "${value}" _len)
    math(EXPR _max "38 - ${before} - ${after}")
    if(_len GREATER _max)
        math(EXPR _over "${_len} - ${_max}")
        _bbstro_fail("${name}" "${value}"
            "${_len} characters, ${_over} too many: ${where} has room for ${_max} before the text runs off the right edge of the picture")
        set(_bbstro_board_errors "${_bbstro_board_errors}" PARENT_SCOPE)
    endif()
endfunction()

# A list of `count` names in a field of `width` characters, as the page lays it out:
# joined by "." (style JOINED), or each between two marks (style BOXED: mark, then
# " name mark" for each name).
function(_bbstro_check_names name where count width style)
    set(_value "${${name}}")
    list(LENGTH _value _n)
    if(NOT _n EQUAL count)
        _bbstro_fail("${name}" "${_value}" "${where} takes ${count} names separated by \";\", not ${_n}")
        set(_bbstro_board_errors "${_bbstro_board_errors}" PARENT_SCOPE)
        return()
    endif()
    set(_used 0)
    foreach(_item IN LISTS _value)
        string(LENGTH "${_item}" _len)
        math(EXPR _used "${_used} + ${_len}")
    endforeach()
    if(style STREQUAL "JOINED")
        math(EXPR _used "${_used} + ${count} - 1")
        set(_form "joined by \".\"")
    else()
        math(EXPR _used "${_used} + 1 + 3 * ${count}")
        set(_form "with their marks and spaces")
    endif()
    if(_used GREATER width)
        math(EXPR _over "${_used} - ${width}")
        _bbstro_fail("${name}" "${_value}"
            "${where}: the names ${_form} take ${_used} characters, ${_over} too many for the field of ${width}")
        set(_bbstro_board_errors "${_bbstro_board_errors}" PARENT_SCOPE)
    endif()
endfunction()

foreach(_setting BBSTRO_MAIL BBSTRO_NODE BBSTRO_DIAL_1 BBSTRO_DIAL_2 BBSTRO_WORLD_HQ BBSTRO_POLISH_HQ_1
        BBSTRO_POLISH_HQ_2 BBSTRO_POLISH_HQ_3 BBSTRO_DISTRO_1 BBSTRO_DISTRO_2 BBSTRO_DISTRO_3 BBSTRO_DISTRO_4
        BBSTRO_MORE_1 BBSTRO_MORE_2)
    _bbstro_check_ascii(${_setting} "${${_setting}}")
endforeach()

foreach(_setting BBSTRO_DIAL_1 BBSTRO_DIAL_2)
    string(FIND "${${_setting}}" "$" _dollar)
    if(NOT _dollar EQUAL -1)
        _bbstro_fail(${_setting} "${${_setting}}"
            "a dial-up number may not contain \"$\": the farewell text ends at the first \"$\"")
    endif()
endforeach()

# Positions as the first page lays them out (leading spaces + fixed text before the value).
_bbstro_check_fits(BBSTRO_MAIL "${BBSTRO_MAIL}" "first page line 9 (\"Email   \")" 15 0)
_bbstro_check_fits(BBSTRO_NODE "${BBSTRO_NODE}" "first page line 10 (\"FIDO.NET  \")" 17 0)
_bbstro_check_fits(BBSTRO_DIAL_1 "${BBSTRO_DIAL_1}" "first page line 15 (\"DiAL  [1]  \")" 15 0)
_bbstro_check_fits(BBSTRO_DIAL_2 "${BBSTRO_DIAL_2}" "first page line 16 (\"DiAL  [2]  \" ... \" - MIRROR\")" 15 9)

_bbstro_check_names(BBSTRO_WORLD_HQ "second page line 3" 2 15 BOXED)
_bbstro_check_names(BBSTRO_POLISH_HQ_1 "second page line 5" 4 29 JOINED)
_bbstro_check_names(BBSTRO_POLISH_HQ_2 "second page line 6" 4 30 JOINED)
_bbstro_check_names(BBSTRO_POLISH_HQ_3 "second page line 7" 3 25 JOINED)
_bbstro_check_names(BBSTRO_DISTRO_1 "second page line 9" 4 34 JOINED)
_bbstro_check_names(BBSTRO_DISTRO_2 "second page line 10" 4 36 JOINED)
_bbstro_check_names(BBSTRO_DISTRO_3 "second page line 11" 5 38 JOINED)
_bbstro_check_names(BBSTRO_DISTRO_4 "second page line 12" 5 38 JOINED)
_bbstro_check_names(BBSTRO_MORE_1 "second page line 13" 3 28 BOXED)
_bbstro_check_names(BBSTRO_MORE_2 "second page line 14" 3 28 BOXED)

if(_bbstro_board_errors)
    message(FATAL_ERROR "The board's data does not fit the show (edit board.cmake or the -D value):${_bbstro_board_errors}\n")
endif()

# C++ string literals: only \ and " need escaping in printable ASCII.
function(_bbstro_literal out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

set(_bbstro_board_fields "")
foreach(_setting BBSTRO_MAIL BBSTRO_NODE BBSTRO_DIAL_1 BBSTRO_DIAL_2)
    _bbstro_literal(_lit "${${_setting}}")
    string(APPEND _bbstro_board_fields "    ${_lit},\n")
endforeach()
foreach(_setting BBSTRO_WORLD_HQ BBSTRO_POLISH_HQ_1 BBSTRO_POLISH_HQ_2 BBSTRO_POLISH_HQ_3 BBSTRO_DISTRO_1
        BBSTRO_DISTRO_2 BBSTRO_DISTRO_3 BBSTRO_DISTRO_4 BBSTRO_MORE_1 BBSTRO_MORE_2)
    set(_items "")
    foreach(_item IN LISTS ${_setting})
        _bbstro_literal(_lit "${_item}")
        list(APPEND _items "${_lit}")
    endforeach()
    list(JOIN _items ", " _joined)
    string(APPEND _bbstro_board_fields "    {${_joined}},\n")
endforeach()

file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/board_data.h" CONTENT
"// board_data.h -- the board's data, written by the build from board.cmake; edit that file.
#pragma once

#include \"text/board.h\"

inline constexpr BoardData BOARD_DATA = {
@_bbstro_board_fields@};
" @ONLY)
