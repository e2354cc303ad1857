# Web.cmake -- the show as a WebAssembly module for the web page (configured with
# the preset web, see `make web`). Standalone: no JavaScript glue, no file system, one import
# (exitProgram); Debian's emscripten works offline and no "ports" are used.
add_executable(bbstro_wasm src/platform/web/web_platform.cpp)
target_link_libraries(bbstro_wasm PRIVATE bbstro_core bbstro_platform_common)
target_compile_definitions(bbstro_wasm PRIVATE BBSTRO_FRAME_RATE=${BBSTRO_FRAME_RATE})
set_target_properties(bbstro_wasm PROPERTIES OUTPUT_NAME bbstro SUFFIX ".wasm"
    RUNTIME_OUTPUT_DIRECTORY "${BBSTRO_WEB_OUTPUT}")
target_link_options(bbstro_wasm PRIVATE --no-entry -sSTANDALONE_WASM -sERROR_ON_UNDEFINED_SYMBOLS=0 -sWARN_ON_UNDEFINED_SYMBOLS=0
    -sTOTAL_STACK=256KB -sINITIAL_MEMORY=2MB -sALLOW_MEMORY_GROWTH=0)

# The page itself.
foreach(_file index.html bbstro.js)
    configure_file("${PROJECT_SOURCE_DIR}/web/${_file}" "${BBSTRO_WEB_OUTPUT}/${_file}" COPYONLY)
endforeach()
