# board_data_check.cmake -- the build's checks of the board's data, as tables of cases:
# every limit of every setting at and one past its edge, the characters each kind of value
# takes, lists of names; then real configures of a copy of the tree with board.cmake files
# of its own (so the sysop's board.cmake does not matter): values read literally and once,
# as -D reads them; misspelt names; the line saying a -D value wins; an edit taken; the
# numbers of build settings decimal.
# Run with cmake -DSOURCE_DIR=... -DWORK_DIR=... -DFONT=<8x8 font header> -P.

include("${SOURCE_DIR}/cmake/BoardData.cmake")
set_property(GLOBAL PROPERTY _failures "")
function(failed text)
    set_property(GLOBAL APPEND_STRING PROPERTY _failures "\n  ${text}")
endfunction()
file(MAKE_DIRECTORY "${WORK_DIR}")

# --- Table of values: each on the default board, checked in-process ---------------------
# expect(NAME value "")             accepted
# expect(NAME value "part of rule") refused, the message naming the setting and saying that
function(expect name value expected)
    foreach(_n IN LISTS BBSTRO_BOARD_SETTINGS)
        set(_bbstro_value_${_n} "${_BBSTRO_DEFAULT_${_n}}")
    endforeach()
    set(_bbstro_value_${name} "${value}")
    set_property(GLOBAL PROPERTY _BBSTRO_BOARD_ERRORS "")
    file(REMOVE "${WORK_DIR}/case.h")
    bbstro_board_header("${WORK_DIR}/case.h" "${FONT}")
    get_property(_errors GLOBAL PROPERTY _BBSTRO_BOARD_ERRORS)
    if(expected STREQUAL "")
        if(_errors)
            failed("${name}=\"${value}\" was refused:${_errors}")
        endif()
        return()
    endif()
    string(FIND "${_errors}" "${name} = " _names_it)
    string(FIND "${_errors}" "${expected}" _says_it)
    if(NOT _errors)
        failed("${name}=\"${value}\" was accepted")
    elseif(_names_it EQUAL -1 OR _says_it EQUAL -1)
        failed("${name}=\"${value}\": the message does not say '${expected}':${_errors}")
    endif()
endfunction()

# Accepted, and board_data.h holds `text`.
function(expect_header name value text)
    expect(${name} "${value}" "")
    if(EXISTS "${WORK_DIR}/case.h")
        file(READ "${WORK_DIR}/case.h" _header)
        string(FIND "${_header}" "${text}" _at)
        if(_at EQUAL -1)
            failed("${name}=\"${value}\": board_data.h does not hold ${text}:\n${_header}")
        endif()
    endif()
endfunction()

function(repeat char n out)
    string(REPEAT "${char}" ${n} _s)
    set(${out} "${_s}" PARENT_SCOPE)
endfunction()

# The defaults themselves.
expect(BBSTRO_NAME "VeLMoRiNDe" "")

# Every line of text at its room in "W" (ink up to its seventh column, so the shadow of a
# "W" in the 39th cell of a line at x = 10 reaches column 321) and one past it; on the
# line at x = 0 in full blocks (ink in all eight columns; a "W" in the 40th cell fits).
foreach(_room IN ITEMS
        BBSTRO_NAME=29 BBSTRO_PAGE_A_4=38 BBSTRO_PAGE_A_5=38 BBSTRO_PAGE_A_6=38 BBSTRO_PAGE_A_7=38
        BBSTRO_PAGE_A_8=38 BBSTRO_MAIL=23 BBSTRO_NODE=21 BBSTRO_PAGE_A_12=33 BBSTRO_PAGE_A_13=37
        BBSTRO_DIAL_1=23 BBSTRO_DIAL_2=14 BBSTRO_PAGE_B_2=38 BBSTRO_PAGE_B_4=38 BBSTRO_PAGE_B_8=38)
    string(REPLACE "=" ";" _pair "${_room}")
    list(GET _pair 0 _name)
    list(GET _pair 1 _n)
    repeat(W ${_n} _fits)
    expect(${_name} "${_fits}" "")
    math(EXPR _over "${_n} + 1")
    repeat(W ${_over} _long)
    expect(${_name} "${_long}" "${_over} characters, 1 too many:")
endforeach()
# The check knows the font: a narrow last character (a full stop has no ink in its two
# rightmost columns) may stand one cell further, as the designed slogan does.
expect(BBSTRO_PAGE_B_15 ".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE." "")
repeat(█ 39 _fits)
expect(BBSTRO_PAGE_B_15 "${_fits}" "")
expect(BBSTRO_PAGE_B_15 "${_fits}█" "40 characters, 1 too many: second page line 15")
expect(BBSTRO_PAGE_B_15 ".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFEW" "")
expect(BBSTRO_PAGE_B_15 ".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE█" "40 characters, 1 too many: second page line 15")
expect(BBSTRO_PAGE_A_4 "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW." "")
expect(BBSTRO_PAGE_A_4 "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.." "40 characters, 2 too many")
expect(BBSTRO_DIAL_2 "+00 555 0100 99" "15 characters, 1 too many: first page line 16")

# Only the first 50 characters of a line are drawn: a character past them is refused even
# where nothing before it draws (U+00A0, a blank glyph, is code page 437's 0xFF).
string(ASCII 194 160 _nbsp)  # U+00A0 in UTF-8
repeat("${_nbsp}" 49 _blanks)
expect(BBSTRO_PAGE_A_4 "W${_blanks}" "")
expect(BBSTRO_PAGE_A_4 "W${_blanks}W" "a character stands at position 51 of the line, and only the first 50 are drawn")

# Farewell lines: 79 characters and the space after them fill an 80-column row.
repeat(W 79 _fits)
repeat(W 80 _long)
foreach(_name BBSTRO_FAREWELL_3 BBSTRO_FAREWELL_4)
    expect(${_name} "${_fits}" "")
    expect(${_name} "${_long}" "80 characters, 1 too many: farewell line")
endforeach()

# Every list of names at its field's width and one past it, and with one name too many.
foreach(_field IN ITEMS
        BBSTRO_WORLD_HQ=2=15=B BBSTRO_POLISH_HQ_1=4=29=J BBSTRO_POLISH_HQ_2=4=30=J BBSTRO_POLISH_HQ_3=3=25=J
        BBSTRO_DISTRO_1=4=34=J BBSTRO_DISTRO_2=4=36=J BBSTRO_DISTRO_3=5=38=J BBSTRO_DISTRO_4=5=38=J
        BBSTRO_MORE_1=3=28=B BBSTRO_MORE_2=3=28=B)
    string(REPLACE "=" ";" _f "${_field}")
    list(GET _f 0 _name)
    list(GET _f 1 _count)
    list(GET _f 2 _width)
    list(GET _f 3 _style)
    # The first name takes what the other names (one letter each) and the marks leave.
    if(_style STREQUAL "J")
        math(EXPR _first "${_width} - (${_count} - 1) - (${_count} - 1)")
    else()
        math(EXPR _first "${_width} - 1 - 3 * ${_count} - (${_count} - 1)")
    endif()
    math(EXPR _others "${_count} - 1")
    repeat(";N" ${_others} _rest)
    repeat(W ${_first} _name1)
    expect(${_name} "${_name1}${_rest}" "")
    math(EXPR _over "${_width} + 1")
    expect(${_name} "W${_name1}${_rest}" "take ${_over} characters, 1 too many for the field of ${_width}")
    expect(${_name} "${_name1}${_rest};N" "takes ${_count} names separated by \";\", not")
endforeach()
expect(BBSTRO_WORLD_HQ "NULL" "second page line 3 takes 2 names separated by \";\", not 1")
expect(BBSTRO_WORLD_HQ "" "takes 2 names separated by \";\", not 0")
expect(BBSTRO_POLISH_HQ_3 "A;;B" "name 2 of second page line 7 is empty")
expect_header(BBSTRO_WORLD_HQ " AB ; CD " "{\"AB\", \"CD\"}")  # spaces around each name dropped

# Characters, by kind. "$" ends the farewell text: refused in every value printed there.
foreach(_name BBSTRO_NAME BBSTRO_DIAL_1 BBSTRO_DIAL_2 BBSTRO_FAREWELL_3 BBSTRO_FAREWELL_4)
    expect(${_name} "AB$C" "may not contain \"$\"")
    expect(${_name} "Sysöp" "character 4 (\"ö\", U+00F6) is not printable ASCII")
endforeach()
expect_header(BBSTRO_MAIL "cash$@bbs.invalid" ".mail = \"cash$@bbs.invalid\"")  # a page only: "$" is a character
# Page text: code page 437 typed in UTF-8, each character to its byte.
expect_header(BBSTRO_PAGE_A_4 "░▒▓█ ■ · ∙ ☺ ╔═╗ é" ".pageA4 = \"\\260\\261\\262\\333 \\376 \\372 \\371 \\001 \\311\\315\\273 \\202\"")
expect_header(BBSTRO_DISTRO_1 "ÄRGER;Ö;ß;µ" "{\"\\216RGER\", \"\\231\", \"\\341\", \"\\346\"}")
expect(BBSTRO_PAGE_A_4 "price €5" "character 7 (\"€\", U+20AC) is not in code page 437")
expect(BBSTRO_MORE_1 "A;€;C" "name 2: character 1 (\"€\", U+20AC) is not in code page 437")
expect(BBSTRO_MAIL "a\tb" "character 2 is the control character U+0009")
string(ASCII 127 _del)
expect(BBSTRO_NODE "2:1${_del}" "character 4 is the control character U+007F")
string(ASCII 194 133 _nel)  # U+0085 in UTF-8
expect(BBSTRO_PAGE_B_2 "a${_nel}b" "character 2 is the control character U+0085")
string(ASCII 255 _ff)
expect(BBSTRO_PAGE_B_4 "ab${_ff}" "character 3 is not valid UTF-8")
# Empty values: a blank line on the page (single values), refused for lists (above).
expect_header(BBSTRO_PAGE_A_4 "" ".pageA4 = \"\"")
expect_header(BBSTRO_PAGE_A_5 "   " ".pageA5 = \"\"")
expect_header(BBSTRO_PAGE_A_6 "  x  " ".pageA6 = \"x\"")  # spaces at the ends dropped, as -D does
# C++ string literals: quotes and backslashes escaped, bytes in octal (never \x, which
# would run into the next character).
expect_header(BBSTRO_MAIL "a\"b\\c" ".mail = \"a\\\"b\\\\c\"")
expect_header(BBSTRO_PAGE_A_8 "■A" ".pageA8 = \"\\376A\"")

# --- Real configures of a copy of the tree, with board.cmake files of its own ---------
set(_tree "${WORK_DIR}/tree")
file(REMOVE_RECURSE "${_tree}")
file(MAKE_DIRECTORY "${_tree}")
foreach(_item CMakeLists.txt cmake src tools data man)
    file(COPY "${SOURCE_DIR}/${_item}" DESTINATION "${_tree}")
endforeach()

# configure(<dir> <out var> <result var> -D...)
function(configure dir out result)
    file(REMOVE_RECURSE "${dir}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${_tree}" -B "${dir}" -DBBSTRO_BUILD_TESTS=OFF
                            -DBBSTRO_BUILD_BENCH=OFF ${ARGN}
                    RESULT_VARIABLE _r OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    set(${out} "${_out}${_err}" PARENT_SCOPE)
    set(${result} ${_r} PARENT_SCOPE)
endfunction()

function(expect_in text part what)
    string(FIND "${text}" "${part}" _at)
    if(_at EQUAL -1)
        failed("${what}: the output does not hold '${part}':\n${text}")
    endif()
endfunction()

# Values read literally and once: the same header from board.cmake and from -D.
file(WRITE "${_tree}/board.cmake" [=[
board_setting(BBSTRO_MAIL "AC\\DC")
board_setting(BBSTRO_NODE "x\\")
board_setting(BBSTRO_PAGE_A_4 "\${PROJECT_NAME}")
board_setting(BBSTRO_DISTRO_3 "A\;B;C;D;E")
board_setting(BBSTRO_MORE_1 "[A;B];C")
board_setting(BBSTRO_PAGE_A_5 "")
board_setting(BBSTRO_PAGE_A_6 "trailing   ")
board_setting(BBSTRO_PAGE_A_7 "░▒▓ ■ ·")
]=])
# Through a shell, quoted as a sysop would type it: CMake's own argument lists would take
# the ";" and "\;" of these values as their separators.
set(_literal [=['-DBBSTRO_MAIL=AC\DC' '-DBBSTRO_NODE=x\' '-DBBSTRO_PAGE_A_4=${PROJECT_NAME}' \
'-DBBSTRO_DISTRO_3=A\;B;C;D;E' '-DBBSTRO_MORE_1=[A;B];C' '-DBBSTRO_PAGE_A_5=' '-DBBSTRO_PAGE_A_6=trailing   ' \
'-DBBSTRO_PAGE_A_7=░▒▓ ■ ·']=])
configure("${WORK_DIR}/from-file" _out1 _r1)
file(REMOVE_RECURSE "${WORK_DIR}/from-d")
execute_process(COMMAND sh -c "'${CMAKE_COMMAND}' -S '${_tree}' -B '${WORK_DIR}/from-d' -DBBSTRO_BUILD_TESTS=OFF -DBBSTRO_BUILD_BENCH=OFF ${_literal}"
                RESULT_VARIABLE _r2 OUTPUT_VARIABLE _out2 ERROR_VARIABLE _err2)
string(APPEND _out2 "${_err2}")
if(NOT _r1 EQUAL 0 OR NOT _r2 EQUAL 0)
    failed("literal values were refused:\n${_out1}\n${_out2}")
else()
    file(READ "${WORK_DIR}/from-file/generated/board_data.h" _h1)
    file(READ "${WORK_DIR}/from-d/generated/board_data.h" _h2)
    if(NOT _h1 STREQUAL _h2)
        failed("board.cmake and -D give different data:\n${_h1}\n${_h2}")
    endif()
    foreach(_part IN ITEMS ".mail = \"AC\\\\DC\"" ".node = \"x\\\\\"" ".pageA4 = \"\${PROJECT_NAME}\""
            ".distro3 = {\"A\\\\\", \"B\", \"C\", \"D\", \"E\"}" ".more1 = {\"[A\", \"B]\", \"C\"}" ".pageA5 = \"\""
            ".pageA6 = \"trailing\"" ".pageA7 = \"\\260\\261\\262 \\376 \\372\"")
        expect_in("${_h1}" "${_part}" "literal values")
    endforeach()
    string(FIND "${_out2}" "wins over board.cmake" _said)
    if(NOT _said EQUAL -1)
        failed("a -D value equal to board.cmake's was reported as winning:\n${_out2}")
    endif()
    string(FIND "${_out2}" "not used by the project" _unused)
    if(NOT _unused EQUAL -1)
        failed("CMake called the -D values of board settings unused:\n${_out2}")
    endif()
endif()

# Names of settings are checked, with the nearest name suggested; a value must be one
# quoted argument; every fault is reported, the configure stops.
file(WRITE "${_tree}/board.cmake" [=[
board_setting(BBSTRO_MIAL "sysop@x.invalid")
board_setting(BBSTRO_PAGE_B15 "x")
board_setting(bbstro_farewell_4 "x")
board_setting(BBSTRO_DIAL_1 +00 555)
board_setting(BBSTRO_NODE "1:2/3")
board_setting(BBSTRO_NODE "1:2/4")
]=])
configure("${WORK_DIR}/names" _out _r)
if(_r EQUAL 0)
    failed("misspelt settings were accepted")
endif()
expect_in("${_out}" "there is no setting BBSTRO_MIAL (did you mean BBSTRO_MAIL?)" "misspelt name")
expect_in("${_out}" "there is no setting BBSTRO_PAGE_B15 (did you mean BBSTRO_PAGE_B_15?)" "misspelt name")
expect_in("${_out}" "there is no setting bbstro_farewell_4 (did you mean BBSTRO_FAREWELL_4?)" "misspelt name")
expect_in("${_out}" "board_setting(BBSTRO_DIAL_1 ...) takes the setting's name and one value in double quotes" "unquoted")
expect_in("${_out}" "BBSTRO_NODE is set twice" "twice")

# A value the layout refuses stops the real configure with the message.
file(WRITE "${_tree}/board.cmake" [=[
board_setting(BBSTRO_DIAL_1 "+00 555 0100")
board_setting(BBSTRO_DIAL_2 "+00 555 0199")
]=])
configure("${WORK_DIR}/refused" _out _r "-DBBSTRO_DIAL_1=+00 555$0100")
if(_r EQUAL 0)
    failed("a \"$\" in BBSTRO_DIAL_1 through -D was accepted")
endif()
expect_in("${_out}" "BBSTRO_DIAL_1 = \"+00 555$0100\": may not contain \"$\"" "refused -D value")

# Editing board.cmake and configuring again takes the new value, while a -D value still
# wins over the file and the configure says so, one line for it.
set(_dir "${WORK_DIR}/edit")
configure("${_dir}" _out _r "-DBBSTRO_DIAL_2=+00 1")
expect_in("${_out}" "BBSTRO_DIAL_2: the -D value \"+00 1\" in this build's cache wins over board.cmake's \"+00 555 0199\" (drop it with -UBBSTRO_DIAL_2)" "-D line")
file(WRITE "${_tree}/board.cmake" [=[
board_setting(BBSTRO_DIAL_1 "+00 777 0101")
board_setting(BBSTRO_DIAL_2 "+00 555 0199")
]=])
execute_process(COMMAND "${CMAKE_COMMAND}" "${_dir}" RESULT_VARIABLE _r2 OUTPUT_VARIABLE _out2 ERROR_VARIABLE _err2)
file(READ "${_dir}/generated/board_data.h" _header)
string(FIND "${_header}" "\"+00 777 0101\"" _edited)
string(FIND "${_header}" "\"+00 1\"" _kept)
if(NOT _r EQUAL 0 OR NOT _r2 EQUAL 0 OR _edited EQUAL -1 OR _kept EQUAL -1)
    failed("an edit of board.cmake or a -D value was not taken:\n${_header}${_out2}${_err2}")
endif()

# Numbers in build settings are decimal: a leading zero is refused, naming the setting.
foreach(_rate 030 09 1001 3x)
    configure("${WORK_DIR}/rate" _out _r "-DBBSTRO_FRAME_RATE=${_rate}")
    if(_r EQUAL 0)
        failed("BBSTRO_FRAME_RATE=${_rate} was accepted")
    endif()
    expect_in("${_out}" "BBSTRO_FRAME_RATE = \"${_rate}\": a whole decimal number" "BBSTRO_FRAME_RATE=${_rate}")
endforeach()
configure("${WORK_DIR}/rate" _out _r "-DBBSTRO_FRAME_RATE=0")
if(NOT _r EQUAL 0)
    failed("BBSTRO_FRAME_RATE=0 was refused:\n${_out}")
endif()

file(REMOVE_RECURSE "${_tree}" "${WORK_DIR}/from-file" "${WORK_DIR}/from-d" "${WORK_DIR}/names" "${WORK_DIR}/refused"
     "${_dir}" "${WORK_DIR}/rate" "${WORK_DIR}/case.h")
get_property(_failures GLOBAL PROPERTY _failures)
if(_failures)
    message(FATAL_ERROR "Board data checks failed:${_failures}")
endif()
message(STATUS "all board data checks passed")
