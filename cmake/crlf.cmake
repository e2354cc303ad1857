# crlf.cmake -- copies text with CR LF line ends, for Windows' editors.
#   cmake -DIN=FILE -DOUT=FILE -P crlf.cmake          one file
#   cmake -DIN_DIR=DIR -DOUT_DIR=DIR -P crlf.cmake    every file of a directory
function(bbstro_crlf in out)
    file(READ "${in}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${out}" "${text}")
endfunction()

if(DEFINED IN_DIR)
    file(GLOB files RELATIVE "${IN_DIR}" "${IN_DIR}/*")
    foreach(f IN LISTS files)
        bbstro_crlf("${IN_DIR}/${f}" "${OUT_DIR}/${f}")
    endforeach()
else()
    bbstro_crlf("${IN}" "${OUT}")
endif()
