# Backend.cmake -- how a way of showing the show is built: bbstro_core_library (the core
# for one board's data), bbstro_backend (a backend's platform library and its program) and
# bbstro_backend_variant (the same backend built again with other settings, for the tests).
#
#   bbstro_backend(NAME name [PROGRAM program MAIN main.cpp] [SOURCES ...] [LINK ...]
#                  [PROGRAM_LINK ...] [DEFINES ...])
#
# SOURCES make the library bbstro_platform_<name>, linking the core and LINK; MAIN (with the
# library, or alone when there are no SOURCES) makes PROGRAM, which links PROGRAM_LINK too.
# Both get BBSTRO_FRAME_RATE (this build's setting) and DEFINES; the program is put at the
# top of the build. Paths are relative to the backend's own folder.

# The show's core for one board: the pages and the driver (with the farewell) built from
# the board_data.h in `generated`, on the engine, which does not depend on the board.
function(bbstro_core_library name generated)
    add_library(${name} STATIC "${PROJECT_SOURCE_DIR}/src/driver/driver.cpp" "${PROJECT_SOURCE_DIR}/src/text/pages.cpp")
    target_include_directories(${name} PUBLIC "${generated}")
    target_link_libraries(${name} PUBLIC bbstro_engine)
endfunction()

# Makes the library and the program of a backend (or of a variant of one) from what
# bbstro_backend recorded.
function(_bbstro_backend_targets name suffix program rate core defines)
    get_property(_sources GLOBAL PROPERTY BBSTRO_BACKEND_${name}_SOURCES)
    get_property(_link GLOBAL PROPERTY BBSTRO_BACKEND_${name}_LINK)
    get_property(_main GLOBAL PROPERTY BBSTRO_BACKEND_${name}_MAIN)
    get_property(_program_link GLOBAL PROPERTY BBSTRO_BACKEND_${name}_PROGRAM_LINK)
    if(_sources)
        set(_library bbstro_platform_${name}${suffix})
        add_library(${_library} STATIC ${_sources})
        target_link_libraries(${_library} PUBLIC ${core} ${_link})
        target_compile_definitions(${_library} PRIVATE BBSTRO_FRAME_RATE=${rate} ${defines})
    endif()
    if(program)
        add_executable(${program} ${_main})
        if(_sources)
            target_link_libraries(${program} PRIVATE ${core} ${_library} ${_program_link})
        else()
            target_link_libraries(${program} PRIVATE ${core} ${_link} ${_program_link})
        endif()
        target_compile_definitions(${program} PRIVATE BBSTRO_FRAME_RATE=${rate} ${defines})
    endif()
endfunction()

function(bbstro_backend)
    cmake_parse_arguments(PARSE_ARGV 0 B "" "NAME;PROGRAM;MAIN" "SOURCES;LINK;PROGRAM_LINK;DEFINES")
    list(TRANSFORM B_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
    if(B_MAIN)
        set(B_MAIN "${CMAKE_CURRENT_SOURCE_DIR}/${B_MAIN}")
    endif()
    foreach(_part SOURCES LINK MAIN PROGRAM_LINK DEFINES)
        set_property(GLOBAL PROPERTY BBSTRO_BACKEND_${B_NAME}_${_part} "${B_${_part}}")
    endforeach()
    _bbstro_backend_targets(${B_NAME} "" "${B_PROGRAM}" ${BBSTRO_FRAME_RATE} bbstro_core "${B_DEFINES}")
    if(B_PROGRAM)  # the programs at the top of the build, as `make run` and the tests find them
        set_target_properties(${B_PROGRAM} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
    endif()
endfunction()

#   bbstro_backend_variant(name suffix [PROGRAM program] [FRAME_RATE n] [CORE core] [DEFINES ...])
#
# The backend `name` built again as bbstro_platform_<name><suffix> (and PROGRAM): at another
# frame rate, on another core, or with DEFINES in place of the backend's own.
function(bbstro_backend_variant name suffix)
    cmake_parse_arguments(PARSE_ARGV 2 V "" "PROGRAM;FRAME_RATE;CORE" "DEFINES")
    if(NOT DEFINED V_FRAME_RATE)
        set(V_FRAME_RATE ${BBSTRO_FRAME_RATE})
    endif()
    if(NOT V_CORE)
        set(V_CORE bbstro_core)
    endif()
    if(NOT DEFINED V_DEFINES)
        get_property(V_DEFINES GLOBAL PROPERTY BBSTRO_BACKEND_${name}_DEFINES)
    endif()
    _bbstro_backend_targets(${name} ${suffix} "${V_PROGRAM}" ${V_FRAME_RATE} ${V_CORE} "${V_DEFINES}")
endfunction()
