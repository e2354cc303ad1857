# board_data_check.cmake -- the build's reading of board.cmake and -D values, in real
# configures of a copy of the tree with board.cmake files of its own (so the sysop's
# board.cmake does not matter): values read literally and once, as -D reads them; misspelt
# names; a refused value stopping the configure with its message; the line saying a -D
# value wins; an edit taken; the numbers of build settings decimal. (The check of each
# value is the program's own, tested in board_check_test.cpp.)
# Run with cmake -DSOURCE_DIR=... -DWORK_DIR=... -P.

set_property(GLOBAL PROPERTY _failures "")
function(failed text)
    set_property(GLOBAL APPEND_STRING PROPERTY _failures "\n  ${text}")
endfunction()
file(MAKE_DIRECTORY "${WORK_DIR}")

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

# What CMake itself reads badly is found first, by its line: a quote left open (CMake would
# read on to the file's end and print hundreds of warnings about its last line), and a
# value not in double quotes (CMake would take a single word without a word).
file(WRITE "${_tree}/board.cmake" [=[
# the board
board_setting(BBSTRO_DIAL_1 "+00 555 0100")
board_setting(BBSTRO_NAME "VeLMoRiNDe)
board_setting(BBSTRO_DIAL_2 "+00 555 0199")
board_setting(BBSTRO_MAIL "sysop@bbstro.invalid")
]=])
configure("${WORK_DIR}/quote" _out _r)
if(_r EQUAL 0)
    failed("an unclosed quote was accepted")
endif()
expect_in("${_out}" "board.cmake:3: the quote opened on this line is not closed on it" "unclosed quote")
string(REGEX MATCHALL "CMake Warning" _warnings "${_out}")
list(LENGTH _warnings _warningCount)
if(_warningCount GREATER 0)
    failed("an unclosed quote still gave CMake's own warnings:\n${_out}")
endif()
file(WRITE "${_tree}/board.cmake" [=[
board_setting(BBSTRO_DIAL_1 "+00 555 0100")

board_setting(BBSTRO_NAME VeLMoRiNDe)  # quotes forgotten
]=])
configure("${WORK_DIR}/quote" _out _r)
if(_r EQUAL 0)
    failed("an unquoted value was accepted")
endif()
expect_in("${_out}" "board.cmake:3: board_setting(BBSTRO_NAME VeLMoRiNDe): the value must be in double quotes" "unquoted word")
file(WRITE "${_tree}/board.cmake" [==[
#[[ a bracket comment "with a quote
]]
board_setting(BBSTRO_NAME "A # B (C")  # a "comment"
board_setting(BBSTRO_MAIL [=[a@b.invalid]=])
]==])
configure("${WORK_DIR}/quote" _out _r)
if(NOT _r EQUAL 0)
    failed("comments and brackets were taken for faults:\n${_out}")
endif()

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
     "${_dir}" "${WORK_DIR}/rate" "${WORK_DIR}/quote")
get_property(_failures GLOBAL PROPERTY _failures)
if(_failures)
    message(FATAL_ERROR "Board data checks failed:${_failures}")
endif()
message(STATUS "all board data checks passed")
