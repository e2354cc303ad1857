# web_site_address_check.cmake -- configuring the web build says in one line that the link
# preview's addresses are relative when BBSTRO_WEB_URL is not given, and nothing of it when
# it is. Run with cmake -DSOURCE_DIR=... -DWORK_DIR=... -P (emscripten's toolchain file at
# Debian's place).
set(_toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(ENV{NODE_PATH} /usr/share/nodejs)
foreach(_case IN ITEMS without with)
    file(REMOVE_RECURSE "${WORK_DIR}")
    set(_url)
    if(_case STREQUAL "with")
        set(_url -DBBSTRO_WEB_URL=https://bbs.example/ad/)
    endif()
    # The site into the work folder, not the tree's build/web.
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" -DCMAKE_TOOLCHAIN_FILE=${_toolchain}
                            -DCMAKE_BUILD_TYPE=Release -DBBSTRO_WEB_OUTPUT=${WORK_DIR}/site ${_url}
                    RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "configuring the web build ${_case} BBSTRO_WEB_URL failed:\n${_out}${_err}")
    endif()
    string(REGEX MATCHALL "[^\n]*BBSTRO_WEB_URL[^\n]*" _said "${_out}${_err}")
    list(LENGTH _said _lines)
    if(_case STREQUAL "without" AND NOT (_lines EQUAL 1 AND _said MATCHES "relative address"))
        message(FATAL_ERROR "without BBSTRO_WEB_URL the configuration says, in ${_lines} lines: ${_said}")
    elseif(_case STREQUAL "with" AND NOT _lines EQUAL 0)
        message(FATAL_ERROR "with BBSTRO_WEB_URL the configuration still says: ${_said}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
