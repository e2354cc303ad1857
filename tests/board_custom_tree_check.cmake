# board_custom_tree_check.cmake -- the tests hold on a tree whose board.cmake holds another
# valid board: a copy of the tree with a board of its own (a short name, CP437 decorations
# typed in UTF-8, lines shorter and longer than designed) is configured and its unit tests
# built and every unit test run, the default-board ones included (they still run on the
# defaults) and those that run the programs; and that board's farewell is byte-exact. Then,
# for a table of boards, the same values built in (board.cmake) and read at run time (a
# board file given to a bbstro-record and frame finder built with every default) give the
# same 1920 raw frames and the same farewell bytes. Run with cmake -DSOURCE_DIR=...
# -DWORK_DIR=... -P.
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
# Every core: the longest of the tests that run side by side, it would otherwise get a few
# of them beside the package builds, which take every one.
cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${_build}" -j ${_cores}
                RESULT_VARIABLE _r OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _r EQUAL 0)
    message(FATAL_ERROR "the custom board's tree does not build:\n${_out}${_err}")
endif()
# Every unit test of the suite (GoogleTest's, named Suite.Case), the default-board ones
# and those that run the programs included: each reads the board in effect, not the
# stock texts.
execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${_build}" -R "[.]" -j 4 --output-on-failure
                RESULT_VARIABLE _r OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _r EQUAL 0)
    message(FATAL_ERROR "the unit tests fail on the custom board:\n${_out}${_err}")
endif()
execute_process(COMMAND "${_build}/tests/bbstro-frame-finder" --farewell OUTPUT_VARIABLE _farewell RESULT_VARIABLE _r)
set(_expected ".ACME BBS [1] +00 1. \n\r.ACME BBS [2] +00 555 0199 9. \n\rCoded by nobody \n\r \n\r")
if(NOT _r EQUAL 0 OR NOT _farewell STREQUAL _expected)
    string(HEX "${_farewell}" _got)
    string(HEX "${_expected}" _want)
    message(FATAL_ERROR "the custom board's farewell is not byte-exact:\n  got  ${_got}\n  want ${_want}")
endif()

# --- Built in and read at run time: the same show -------------------------------------
# Each board a list of rows NAME|key|value (a list's names separated by "~", which a CMake
# list leaves alone).
set(_board1
    "BBSTRO_NAME|name|ACME" "BBSTRO_PAGE_A_4|page_a.line_4|╔═ ■ GeRmAnY ■ ═╗" "BBSTRO_PAGE_A_5|page_a.line_5|"
    "BBSTRO_PAGE_A_6|page_a.line_6|░▒▓ uP to 56k, ISDN 64k, FiDo-mail ▓▒░" "BBSTRO_PAGE_A_12|page_a.line_12|Sysop: X"
    "BBSTRO_MAIL|mail|sysop@acme.invalid" "BBSTRO_DIAL_1|dial_1|+00 1" "BBSTRO_DIAL_2|dial_2|+00 555 0199 9"
    "BBSTRO_PAGE_B_2|page_b.line_2|·· WoRlD HQ ··" "BBSTRO_WORLD_HQ|world_hq|AB~C\\D" "BBSTRO_MORE_1|more_1|[X]~Y~Z"
    "BBSTRO_PAGE_B_15|page_b.line_15|CALL NOW" "BBSTRO_FAREWELL_3|farewell_3|Coded by nobody"
    "BBSTRO_FAREWELL_4|farewell_4|")
set(_board2
    "BBSTRO_NAME|name|Förde" "BBSTRO_DISTRO_3|distro_3|A~B~C~D~E" "BBSTRO_POLISH_HQ_2|polish_hq_2|ONE~TWO~THREE~FOUR"
    "BBSTRO_MORE_2|more_2|Ä~Ö~Ü" "BBSTRO_PAGE_B_15|page_b.line_15|║ CALL ║" "BBSTRO_AUTHOR|author|Jürgen"
    "BBSTRO_GROUP|group|ACiD" "BBSTRO_NODE|node|2:240/5\"quoted\"")
set(_board3
    "BBSTRO_NAME|name|WWWWWWWWWWWWWWWWWWWWWWWWWWWWW" "BBSTRO_FAREWELL_NAME|farewell_name|WIDE"
    "BBSTRO_DIAL_2|dial_2|+00 5550 19999" "BBSTRO_PAGE_A_13|page_a.line_13|WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"
    "BBSTRO_PAGE_B_15|page_b.line_15|.DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFEW")
set(_env "${CMAKE_COMMAND}" -E env "XDG_CONFIG_HOME=${WORK_DIR}/no-config")  # no user's board file
# A board file is read over the board built in: a recorder and a frame finder built with
# every default read the files, whatever board.cmake this build was made with.
# The recorder and the frame finder built again with the tree's board.cmake as it now
# stands; if they do not build, `what` names that board and `shown` is said with the errors.
function(build_programs_with_board what shown)
    execute_process(COMMAND "${CMAKE_COMMAND}" "${_build}" RESULT_VARIABLE _r OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    if(_r EQUAL 0)
        execute_process(COMMAND "${CMAKE_COMMAND}" --build "${_build}" -j ${_cores} --target bbstro-record
                                bbstro-frame-finder RESULT_VARIABLE _r OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    endif()
    if(NOT _r EQUAL 0)
        message(FATAL_ERROR "${what} does not build:\n${shown}${_out}${_err}")
    endif()
endfunction()
file(WRITE "${_tree}/board.cmake" "# every default\n")
build_programs_with_board("the tree with every default" "")
file(COPY "${_build}/bbstro-record" "${_build}/tests/bbstro-frame-finder" DESTINATION "${WORK_DIR}/defaults")
set(RECORD "${WORK_DIR}/defaults/bbstro-record")
set(FINDER "${WORK_DIR}/defaults/bbstro-frame-finder")
foreach(_board _board1 _board2 _board3)
    set(_cmake "")
    set(_toml "")
    foreach(_row IN LISTS ${_board})
        string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|(.*)$" _m "${_row}")
        set(_name "${CMAKE_MATCH_1}")
        set(_key "${CMAKE_MATCH_2}")
        string(REPLACE "~" ";" _value "${CMAKE_MATCH_3}")
        string(REPLACE "\\" "\\\\" _quoted "${_value}")
        string(REPLACE "\"" "\\\"" _quoted "${_quoted}")
        string(REPLACE "$" "\\$" _quoted "${_quoted}")
        string(APPEND _cmake "board_setting(${_name} \"${_quoted}\")\n")
        string(REPLACE "\\" "\\\\" _quoted "${_value}")
        string(REPLACE "\"" "\\\"" _quoted "${_quoted}")
        if(_name MATCHES "WORLD_HQ|POLISH_HQ|DISTRO|MORE")
            string(REPLACE ";" "\", \"" _quoted "${_quoted}")
            string(APPEND _toml "${_key} = [\"${_quoted}\"]\n")
        else()
            string(APPEND _toml "${_key} = \"${_quoted}\"\n")
        endif()
    endforeach()
    file(WRITE "${_tree}/board.cmake" "${_cmake}")
    file(WRITE "${WORK_DIR}/${_board}.toml" "${_toml}")
    build_programs_with_board("${_board}" "${_cmake}\n")
    execute_process(COMMAND ${_env} "${_build}/bbstro-record" --frames 1920 -o "${WORK_DIR}/built.raw"
                    RESULT_VARIABLE _r1 ERROR_VARIABLE _e1)
    execute_process(COMMAND ${_env} "${RECORD}" --board "${WORK_DIR}/${_board}.toml" --frames 1920
                            -o "${WORK_DIR}/read.raw" RESULT_VARIABLE _r2 ERROR_VARIABLE _e2)
    execute_process(COMMAND ${_env} "${_build}/tests/bbstro-frame-finder" --farewell OUTPUT_VARIABLE _f1)
    execute_process(COMMAND ${_env} "${FINDER}" --board "${WORK_DIR}/${_board}.toml" --farewell OUTPUT_VARIABLE _f2)
    if(NOT _r1 EQUAL 0 OR NOT _r2 EQUAL 0)
        message(FATAL_ERROR "${_board}: recording failed:\n${_e1}${_e2}\n${_toml}")
    endif()
    file(SHA256 "${WORK_DIR}/built.raw" _h1)
    file(SHA256 "${WORK_DIR}/read.raw" _h2)
    file(SIZE "${WORK_DIR}/read.raw" _size)
    if(NOT _h1 STREQUAL _h2 OR NOT _size EQUAL 122880000)
        message(FATAL_ERROR "${_board}: the frames read from the board file differ from those built in:\n${_toml}")
    endif()
    if(NOT _f1 STREQUAL _f2 OR _f1 STREQUAL "")
        message(FATAL_ERROR "${_board}: the farewell differs:\n  built: ${_f1}\n  read:  ${_f2}")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "make test's unit tests pass on a tree with another board; boards built in and read at run time draw alike")
