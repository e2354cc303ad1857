# Web.cmake -- the show as a WebAssembly module for the web page, and the editor's export
# module (configured with emcmake, see `make web`). Standalone: no JavaScript glue, no file
# system; Debian's emscripten works offline and no "ports" are used.
set(BBSTRO_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps" CACHE PATH
    "giflib built for WebAssembly by tools/build-web-deps.sh")
set(BBSTRO_RECORD "" CACHE FILEPATH "The host's bbstro-record, which draws the page's poster and preview")
set(BBSTRO_WEB_URL "" CACHE STRING "Where the site will be served (https://.../): the link preview named by its full address")

# The show's own module draws the board it was built with; the board module, the same show
# with the board file reader and the check, is what a page with ?board= and the editor load.
add_executable(bbstro_wasm src/platform/web/web_platform.cpp src/platform/web/web_builtin.cpp)
add_executable(bbstro_wasm_board src/platform/web/web_platform.cpp src/platform/web/web_board.cpp)
foreach(_module bbstro_wasm bbstro_wasm_board)
    target_link_libraries(${_module} PRIVATE bbstro_core bbstro_platform_common)
    target_compile_definitions(${_module} PRIVATE BBSTRO_FRAME_RATE=${BBSTRO_FRAME_RATE})
    set_target_properties(${_module} PROPERTIES SUFFIX ".wasm" RUNTIME_OUTPUT_DIRECTORY "${BBSTRO_WEB_OUTPUT}")
    target_link_options(${_module} PRIVATE --no-entry -sSTANDALONE_WASM -sERROR_ON_UNDEFINED_SYMBOLS=0
        -sWARN_ON_UNDEFINED_SYMBOLS=0 -sTOTAL_STACK=256KB -sINITIAL_MEMORY=4MB -sALLOW_MEMORY_GROWTH=0)
endforeach()
set_target_properties(bbstro_wasm PROPERTIES OUTPUT_NAME bbstro)
set_target_properties(bbstro_wasm_board PROPERTIES OUTPUT_NAME bbstro-board)

# The editor's export: the recorder's GIF encoder on giflib from Debian's source package.
add_library(bbstro_wasm_gif STATIC IMPORTED)
set_target_properties(bbstro_wasm_gif PROPERTIES IMPORTED_LOCATION "${BBSTRO_WEB_DEPS}/lib/libgif.a"
    INTERFACE_INCLUDE_DIRECTORIES "${BBSTRO_WEB_DEPS}/include")
add_executable(bbstro_wasm_export src/platform/web/web_export.cpp src/platform/web/web_board.cpp
    tools/record/gif_encoder.cpp)
target_include_directories(bbstro_wasm_export PRIVATE tools/record)
target_link_libraries(bbstro_wasm_export PRIVATE bbstro_core bbstro_platform_common bbstro_wasm_gif)
target_compile_definitions(bbstro_wasm_export PRIVATE BBSTRO_FRAME_RATE=${BBSTRO_FRAME_RATE})
set_target_properties(bbstro_wasm_export PROPERTIES OUTPUT_NAME bbstro-export SUFFIX ".wasm"
    RUNTIME_OUTPUT_DIRECTORY "${BBSTRO_WEB_OUTPUT}")
target_link_options(bbstro_wasm_export PRIVATE --no-entry -sSTANDALONE_WASM -sERROR_ON_UNDEFINED_SYMBOLS=0
    -sWARN_ON_UNDEFINED_SYMBOLS=0 -sTOTAL_STACK=256KB -sINITIAL_MEMORY=16MB -sALLOW_MEMORY_GROWTH=1)

# The page's poster (the first page, 320x200, shown before the module has loaded) and the
# preview linked pages show (the same frame at 4:3), drawn by the host's recorder.
if(BBSTRO_RECORD)
    add_custom_command(OUTPUT "${BBSTRO_WEB_OUTPUT}/poster.png" "${BBSTRO_WEB_OUTPUT}/preview.png"
        COMMAND "${BBSTRO_RECORD}" --start 30 --frames 1 -o "${BBSTRO_WEB_OUTPUT}/poster.png"
        COMMAND "${BBSTRO_RECORD}" --start 30 --frames 1 --aspect -o "${BBSTRO_WEB_OUTPUT}/preview.png"
        DEPENDS "${BBSTRO_RECORD}" VERBATIM)
    add_custom_target(bbstro_web_pictures ALL DEPENDS "${BBSTRO_WEB_OUTPUT}/poster.png")
else()
    message(WARNING "BBSTRO_RECORD is not set: the web page is built without its poster and preview")
endif()

# The pages: the title and description of index.html and the editor are the board's,
# read from the built module by web/make-page.mjs.
# (Not BBSTRO_NODE: that is the board's FidoNet address.)
find_program(BBSTRO_WEB_NODEJS NAMES node nodejs REQUIRED)
foreach(_page index.html editor.html)
    add_custom_command(OUTPUT "${BBSTRO_WEB_OUTPUT}/${_page}"
        COMMAND "${BBSTRO_WEB_NODEJS}" "${PROJECT_SOURCE_DIR}/web/make-page.mjs" "$<TARGET_FILE:bbstro_wasm>"
                "${PROJECT_SOURCE_DIR}/web/${_page}" "${BBSTRO_WEB_OUTPUT}/${_page}" "${BBSTRO_WEB_URL}"
        DEPENDS bbstro_wasm "${PROJECT_SOURCE_DIR}/web/${_page}" "${PROJECT_SOURCE_DIR}/web/make-page.mjs" VERBATIM)
    list(APPEND _bbstro_pages "${BBSTRO_WEB_OUTPUT}/${_page}")
endforeach()
add_custom_target(bbstro_web_pages ALL DEPENDS ${_bbstro_pages})

foreach(_file bbstro.js bbstro.css editor.js editor.css)
    configure_file("${PROJECT_SOURCE_DIR}/web/${_file}" "${BBSTRO_WEB_OUTPUT}/${_file}" COPYONLY)
endforeach()
