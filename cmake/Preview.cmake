# Preview.cmake -- both pages of the show as this build draws them: one frame of each as
# a 4:3 PNG, from bbstro-record (the first page in frame 30, the second in frame 94, the
# same point of its 64 frames). Run with cmake -DRECORD=<bbstro-record> -DOUTPUT=<dir> -P.
file(MAKE_DIRECTORY "${OUTPUT}")
foreach(_page IN ITEMS a=30 b=94)
    string(REPLACE "=" ";" _page "${_page}")
    list(GET _page 0 _name)
    list(GET _page 1 _frame)
    set(_file "${OUTPUT}/page-${_name}.png")
    execute_process(COMMAND "${RECORD}" --start ${_frame} --frames 1 --aspect -o "${_file}" RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "bbstro-record could not write ${_file}")
    endif()
    file(REAL_PATH "${_file}" _shown)
    message("${_shown}")
endforeach()
