# board_custom_tree_check.cmake -- the tests hold on a tree whose board.cmake holds another
# valid board: a copy of the tree with a board of its own (a short name, CP437 decorations
# typed in UTF-8, lines shorter and longer than designed) is configured and its unit tests
# built and run, the default-board ones included (they still run on the defaults); and
# that board's farewell is byte-exact.
# Run with cmake -DSOURCE_DIR=... -DWORK_DIR=... -P. Builds only what it runs.
set(_tree "${WORK_DIR}/tree")
set(_build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${_tree}")
foreach(_item CMakeLists.txt cmake src tools tests data man)
    file(COPY "${SOURCE_DIR}/${_item}" DESTINATION "${_tree}" PATTERN node_modules EXCLUDE)
endforeach()
file(WRITE "${_tree}/board.cmake" [=[
# A board of its own, every kind of setting changed.
board_setting(BBSTRO_NAME "ACME")
board_setting(BBSTRO_PAGE_A_4 "╔═ ■ GeRmAnY ■ ═╗")
board_setting(BBSTRO_PAGE_A_5 "")
board_setting(BBSTRO_PAGE_A_6 "░▒▓ uP to 56k, ISDN 64k, FiDo-mail ▓▒░")
board_setting(BBSTRO_PAGE_A_12 "Sysop: X")
board_setting(BBSTRO_MAIL "sysop@acme.invalid")
board_setting(BBSTRO_DIAL_1 "+00 1")
board_setting(BBSTRO_DIAL_2 "+00 555 0199 9")
board_setting(BBSTRO_PAGE_B_2 "·· WoRlD HQ ··")
board_setting(BBSTRO_WORLD_HQ "AB;C\\D")
board_setting(BBSTRO_MORE_1 "[X];Y;Z")
board_setting(BBSTRO_PAGE_B_15 "CALL NOW")
board_setting(BBSTRO_FAREWELL_3 "Coded by nobody")
board_setting(BBSTRO_FAREWELL_4 "")
]=])
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${_tree}" -B "${_build}" -DCMAKE_BUILD_TYPE=Debug
                        -DBBSTRO_BUILD_BENCH=OFF
                RESULT_VARIABLE _r OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _r EQUAL 0)
    message(FATAL_ERROR "the custom board was refused:\n${_out}${_err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${_build}" -j 4 --target bbstro_tests bbstro_default_board_tests
                        bbstro-frame-finder
                RESULT_VARIABLE _r OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _r EQUAL 0)
    message(FATAL_ERROR "the custom board's tests do not build:\n${_out}${_err}")
endif()
foreach(_tests bbstro_tests bbstro_default_board_tests)
    execute_process(COMMAND "${_build}/tests/${_tests}" --gtest_brief=1 RESULT_VARIABLE _r OUTPUT_VARIABLE _out
                    ERROR_VARIABLE _err)
    if(NOT _r EQUAL 0)
        message(FATAL_ERROR "${_tests} fails on the custom board:\n${_out}${_err}")
    endif()
endforeach()
execute_process(COMMAND "${_build}/tests/bbstro-frame-finder" --farewell OUTPUT_VARIABLE _farewell RESULT_VARIABLE _r)
set(_expected ".ACME BBS [1] +00 1. \n\r.ACME BBS [2] +00 555 0199 9. \n\rCoded by nobody \n\r \n\r")
if(NOT _r EQUAL 0 OR NOT _farewell STREQUAL _expected)
    string(HEX "${_farewell}" _got)
    string(HEX "${_expected}" _want)
    message(FATAL_ERROR "the custom board's farewell is not byte-exact:\n  got  ${_got}\n  want ${_want}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "make test's unit tests pass on a tree with another board")
