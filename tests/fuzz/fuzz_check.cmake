# fuzz_check.cmake -- builds the board file fuzzer with clang and runs it for a bounded time
# over a corpus of the README's board files (each must check fine), the printed default
# board and a few broken ones; any crash, sanitizer report or failed promise fails it.
# Run with cmake -DSOURCE_DIR=... -DWORK_DIR=... -DRECORD=<bbstro-record> -DFONT_INCLUDE=...
#   -DTOML_INCLUDE=... [-DSECONDS=60] -P.
if(NOT SECONDS)
    set(SECONDS 60)
endif()
# The release's own clang, the one make test installs with its libFuzzer.
execute_process(COMMAND "${SOURCE_DIR}/tools/clang-of-release.sh" OUTPUT_VARIABLE _clang RESULT_VARIABLE _r
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _r EQUAL 0)
    message(FATAL_ERROR "tools/clang-of-release.sh does not say which clang builds the fuzzer")
endif()
find_program(CLANG NAMES clang++-${_clang} NO_CACHE)
if(NOT CLANG)
    message(FATAL_ERROR "clang++-${_clang} is missing (make test installs clang-${_clang} and its libFuzzer)")
endif()
set(_build "${WORK_DIR}/build")
if(NOT EXISTS "${_build}/CMakeCache.txt")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=CXXFLAGS --unset=LDFLAGS
                            "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/fuzz" -B "${_build}" "-DCMAKE_CXX_COMPILER=${CLANG}"
                            "-DBBSTRO_SOURCE_DIR=${SOURCE_DIR}" "-DBBSTRO_FONT_INCLUDE=${FONT_INCLUDE}"
                            "-DBBSTRO_TOML_INCLUDE=${TOML_INCLUDE}"
                    RESULT_VARIABLE _r OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    if(NOT _r EQUAL 0)
        file(REMOVE_RECURSE "${_build}")
        message(FATAL_ERROR "the fuzzer does not configure:\n${_out}")
    endif()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${_build}" -j 4 RESULT_VARIABLE _r OUTPUT_VARIABLE _out
                ERROR_VARIABLE _out)
if(NOT _r EQUAL 0)
    message(FATAL_ERROR "the fuzzer does not build:\n${_out}")
endif()

# The corpus: every ```toml block of the README (each a board file that checks fine), the
# complete board as --print-board writes it, and broken files.
set(_seeds "${WORK_DIR}/seeds")
set(_corpus "${WORK_DIR}/corpus")
file(REMOVE_RECURSE "${_seeds}")
file(MAKE_DIRECTORY "${_seeds}" "${_corpus}")
file(READ "${SOURCE_DIR}/README.md" _readme)
# A ; in a block would split CMake's list of blocks: kept out of the way until each is written.
string(REPLACE ";" "<semicolon>" _readme "${_readme}")
string(REGEX MATCHALL "```toml\n[^`]*```" _blocks "${_readme}")
list(LENGTH _blocks _count)
if(_count EQUAL 0)
    message(FATAL_ERROR "README.md shows no board file (no ```toml block)")
endif()
set(_n 0)
foreach(_block IN LISTS _blocks)
    math(EXPR _n "${_n} + 1")
    string(REGEX REPLACE "^```toml\n" "" _block "${_block}")
    string(REGEX REPLACE "```$" "" _block "${_block}")
    string(REPLACE "<semicolon>" ";" _block "${_block}")
    file(WRITE "${_seeds}/readme-${_n}.toml" "${_block}")
    execute_process(COMMAND "${RECORD}" --check-board "${_seeds}/readme-${_n}.toml" RESULT_VARIABLE _r
                    OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    if(NOT _r EQUAL 0)
        message(FATAL_ERROR "README.md's board file ${_n} is not fine:\n${_out}\n${_block}")
    endif()
endforeach()
execute_process(COMMAND "${RECORD}" --print-board OUTPUT_FILE "${_seeds}/printed.toml" RESULT_VARIABLE _r)
file(WRITE "${_seeds}/syntax.toml" "name = \"x\n[page_a\nline_4 = 5\n")
file(WRITE "${_seeds}/types.toml" "name = [1, 2]\nworld_hq = \"A\"\n[[page_b]]\nline_2 = {a = 1}\n")
# CMake has no \x escapes: the byte order mark made of its bytes.
string(ASCII 239 187 191 _bom)
file(WRITE "${_seeds}/crlf.toml" "${_bom}name = \"Åland\"\r\ndistro_1 = [\"A\", \"B\", \"C\", \"D\"]\r\n")

execute_process(COMMAND "${_build}/bbstro-board-fuzz" -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
                        -max_len=4096 -print_final_stats=1 "${_corpus}" "${_seeds}"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE _r OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
string(REGEX MATCH "stat::number_of_executed_units: *[0-9]+" _runs "${_out}")
if(NOT _r EQUAL 0)
    string(LENGTH "${_out}" _length)
    math(EXPR _from "${_length} - 6000")
    if(_from LESS 0)
        set(_from 0)
    endif()
    string(SUBSTRING "${_out}" ${_from} -1 _tail)
    message(FATAL_ERROR "the board file fuzzer found a fault (the input is in ${WORK_DIR}):\n${_tail}")
endif()
message(STATUS "board file fuzzer: no fault in ${SECONDS} s (${_runs})")
