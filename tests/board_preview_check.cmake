# board_preview_check.cmake -- make preview's script writes page-a.png and page-b.png,
# prints their paths, and each is the 1600x1200 (4:3) PNG of its frame: the one
# bbstro-record writes for that frame, and the two pages differ.
# Run with cmake -DSOURCE_DIR=... -DRECORD=<bbstro-record> -DWORK_DIR=... -P.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DRECORD=${RECORD} -DOUTPUT=${WORK_DIR}/preview
                        -P "${SOURCE_DIR}/cmake/Preview.cmake"
                RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "the preview failed:\n${_out}${_err}")
endif()
foreach(_page IN ITEMS a=30 b=94)
    string(REPLACE "=" ";" _page "${_page}")
    list(GET _page 0 _name)
    list(GET _page 1 _frame)
    set(_file "${WORK_DIR}/preview/page-${_name}.png")
    string(FIND "${_err}" "${_file}" _said)
    if(_said EQUAL -1)
        message(FATAL_ERROR "the preview does not print ${_file}:\n${_err}")
    endif()
    file(READ "${_file}" _head LIMIT 24 HEX)
    # The PNG signature, then the IHDR chunk: width 1600 (0x640), height 1200 (0x4B0).
    if(NOT _head STREQUAL "89504e470d0a1a0a0000000d4948445200000640000004b0")
        message(FATAL_ERROR "${_file} is not a 1600x1200 PNG (it begins ${_head})")
    endif()
    execute_process(COMMAND "${RECORD}" --start ${_frame} --frames 1 --aspect -o "${WORK_DIR}/frame-${_frame}.png"
                    RESULT_VARIABLE _result)
    file(SHA256 "${_file}" _shown)
    file(SHA256 "${WORK_DIR}/frame-${_frame}.png" _frameHash)
    if(NOT _result EQUAL 0 OR NOT _shown STREQUAL _frameHash)
        message(FATAL_ERROR "${_file} is not frame ${_frame} of the show")
    endif()
endforeach()
file(SHA256 "${WORK_DIR}/preview/page-a.png" _a)
file(SHA256 "${WORK_DIR}/preview/page-b.png" _b)
if(_a STREQUAL _b)
    message(FATAL_ERROR "the two pages of the preview are the same picture")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "the preview writes both pages")
