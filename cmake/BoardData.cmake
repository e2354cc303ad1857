# BoardData.cmake -- the board's data for the build: reads board.cmake and the -D values,
# and hands them to bbstro-board-data (src/text/board_data_tool.cpp, built first for the
# machine that builds), which checks them with the programs' own check of a board and
# writes board_data.h, or names every fault; the configure then stops with those lines.
#
#   bbstro_board_data(<header> <font header> [DEFAULTS])
# With DEFAULTS: every setting's default and nothing else.
#
# Values are read literally, once: a value means in board.cmake exactly what it means
# through -D (no second expansion; backslashes, "[", "]" and "\;" are plain characters).
# Spaces at either end of a value are dropped, in both ways (-D drops trailing spaces
# itself). In a list of names every ";" separates two names, so a name cannot contain
# ";"; spaces around each name are dropped.

include_guard(GLOBAL)

# The board program, built once per build folder (and again when its sources change).
function(_bbstro_board_tool font out)
    set(_dir "${CMAKE_BINARY_DIR}/board-tool")
    set(_sources "${PROJECT_SOURCE_DIR}/cmake/board-tool/CMakeLists.txt")
    foreach(_f text/board_data_tool.cpp text/board_check.cpp text/board_check.h text/board_layout.h
            text/page_block.h text/board.h text/cp437.cpp text/cp437.h text/trimmed.h platform/common/rom_font.cpp)
        list(APPEND _sources "${PROJECT_SOURCE_DIR}/src/${_f}")
    endforeach()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_sources})
    get_property(_built GLOBAL PROPERTY _BBSTRO_BOARD_TOOL_BUILT)
    if(NOT _built)
        find_program(BBSTRO_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH
                     DOC "The build machine's C++ compiler, for the programs the build runs")
        if(NOT BBSTRO_HOST_CXX)
            message(FATAL_ERROR "No C++ compiler for the build machine (c++, g++ or clang++) to build bbstro-board-data")
        endif()
        get_filename_component(_fontDir "${font}" DIRECTORY)
        get_filename_component(_fontDir "${_fontDir}" DIRECTORY)
        if(NOT EXISTS "${_dir}/CMakeCache.txt")
            # Nothing of a cross build's set-up (compilers, tool chain file) may reach it.
            execute_process(
                COMMAND "${CMAKE_COMMAND}" -E env --unset=CC --unset=CXX --unset=CMAKE_TOOLCHAIN_FILE
                        --unset=CXXFLAGS --unset=LDFLAGS
                        "${CMAKE_COMMAND}" -S "${PROJECT_SOURCE_DIR}/cmake/board-tool" -B "${_dir}"
                        -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_COMPILER=${BBSTRO_HOST_CXX}"
                        "-DBBSTRO_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DBBSTRO_FONT_INCLUDE=${_fontDir}"
                RESULT_VARIABLE _r OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
            if(NOT _r EQUAL 0)
                file(REMOVE_RECURSE "${_dir}")
                message(FATAL_ERROR "bbstro-board-data could not be configured:\n${_out}")
            endif()
        endif()
        # Its four sources side by side: every configure of a new build folder waits for it.
        execute_process(COMMAND "${CMAKE_COMMAND}" --build "${_dir}" --parallel 4
                        RESULT_VARIABLE _r OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
        if(NOT _r EQUAL 0)
            message(FATAL_ERROR "bbstro-board-data could not be built:\n${_out}")
        endif()
        set_property(GLOBAL PROPERTY _BBSTRO_BOARD_TOOL_BUILT ON)
    endif()
    set(${out} "${_dir}/bbstro-board-data" PARENT_SCOPE)
endfunction()

# A value as two hex digits a byte ("-" for none): no quoting of CMake or a shell can
# change it on the way.
function(_bbstro_hex value out)
    string(HEX "${value}" _hex)
    if(_hex STREQUAL "")
        set(_hex "-")
    endif()
    set(${out} "${_hex}" PARENT_SCOPE)
endfunction()

# board_setting(NAME "value"), as board.cmake writes it. A function, not a macro: its
# value is taken as the caller wrote it and never expanded again.
function(board_setting)
    _bbstro_hex("${ARGV0}" _name)  # a name as board.cmake wrote it, spaces and all
    if(ARGC EQUAL 2)
        _bbstro_hex("${ARGV1}" _hex)
        set_property(GLOBAL APPEND_STRING PROPERTY _BBSTRO_BOARD_VALUES "file ${_name} ${_hex}\n")
    elseif(ARGC LESS 1 OR "${ARGV0}" STREQUAL "")
        set_property(GLOBAL APPEND_STRING PROPERTY _BBSTRO_BOARD_VALUES "args - 0\n")
    else()
        set_property(GLOBAL APPEND_STRING PROPERTY _BBSTRO_BOARD_VALUES "args ${_name} ${ARGC}\n")
    endif()
endfunction()

# Reads board.cmake and the build's cache, checks, writes the header or stops.
function(bbstro_board_data header font)
    _bbstro_board_tool("${font}" _tool)
    get_filename_component(_dir "${header}" DIRECTORY)
    file(MAKE_DIRECTORY "${_dir}")
    set(_valuesArg "")
    if(NOT (ARGC GREATER 2 AND ARGV2 STREQUAL "DEFAULTS"))
        set_property(GLOBAL PROPERTY _BBSTRO_BOARD_VALUES "")
        # What CMake would report badly (an unclosed quote floods the screen with warnings
        # about the file's last line) is found first, with its line.
        execute_process(COMMAND "${_tool}" --scan "${PROJECT_SOURCE_DIR}/board.cmake"
                        RESULT_VARIABLE _r OUTPUT_VARIABLE _faults)
        if(NOT _r EQUAL 0)
            message(FATAL_ERROR "The board's data does not fit the show (edit board.cmake or the -D value):\n${_faults}")
        endif()
        include("${PROJECT_SOURCE_DIR}/board.cmake")
        execute_process(COMMAND "${_tool}" --names OUTPUT_VARIABLE _names RESULT_VARIABLE _r)
        string(REPLACE "\n" ";" _names "${_names}")
        foreach(_name IN LISTS _names)
            if(_name AND DEFINED CACHE{${_name}})
                set(_used "${${_name}}")  # read once as a variable too: CMake then knows a -D value was used
                _bbstro_hex("$CACHE{${_name}}" _hex)
                _bbstro_hex("${_name}" _hexName)
                set_property(GLOBAL APPEND_STRING PROPERTY _BBSTRO_BOARD_VALUES "cache ${_hexName} ${_hex}\n")
            endif()
        endforeach()
        get_property(_values GLOBAL PROPERTY _BBSTRO_BOARD_VALUES)
        file(WRITE "${header}.values" "${_values}")
        set(_valuesArg --values "${header}.values")
    endif()
    execute_process(COMMAND "${_tool}" --header "${header}" ${_valuesArg}
                    RESULT_VARIABLE _r OUTPUT_VARIABLE _faults ERROR_VARIABLE _notes)
    file(REMOVE "${header}.values")
    if(_notes)
        string(STRIP "${_notes}" _notes)
        message(NOTICE "${_notes}")
    endif()
    if(_r EQUAL 1)
        message(FATAL_ERROR "The board's data does not fit the show (edit board.cmake or the -D value):\n${_faults}")
    elseif(NOT _r EQUAL 0)
        message(FATAL_ERROR "bbstro-board-data failed (${_r}): ${_faults}")
    endif()
    # Whether this build's board is the default one (BBSTRO_BOARD_IS_DEFAULT in the caller):
    # the Windows zip says its data are invented only then, and make deb versions a package
    # of another board after the stock one. board_data_defaults.h beside the header says so
    # to scripts.
    execute_process(COMMAND "${_tool}" --header "${_dir}/board_data_defaults.h" RESULT_VARIABLE _r)
    file(READ "${header}" _mine)
    file(READ "${_dir}/board_data_defaults.h" _defaults)
    if(_mine STREQUAL _defaults)
        set(BBSTRO_BOARD_IS_DEFAULT ON PARENT_SCOPE)
    else()
        set(BBSTRO_BOARD_IS_DEFAULT OFF PARENT_SCOPE)
    endif()
endfunction()
