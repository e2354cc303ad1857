# mingw-w64-x86_64.cmake -- CMake toolchain for 64-bit Windows programs built on Debian with
# its mingw-w64 compilers (g++-mingw-w64-x86-64-posix: the posix thread model, which
# std::thread and std::this_thread::sleep_until need).
#
# Programs are linked fully static (libstdc++, libgcc, winpthread), so an exe needs no DLL
# beside it but Windows' own. Libraries are looked for under the mingw sysroot and under
# CMAKE_PREFIX_PATH (the cross-built SDL2, giflib and libpng), never in the host's /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BBSTRO_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${BBSTRO_MINGW_TRIPLET}-gcc-posix ${BBSTRO_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${BBSTRO_MINGW_TRIPLET}-g++-posix ${BBSTRO_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${BBSTRO_MINGW_TRIPLET}-windres REQUIRED)
find_program(CMAKE_AR NAMES ${BBSTRO_MINGW_TRIPLET}-gcc-ar ${BBSTRO_MINGW_TRIPLET}-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES ${BBSTRO_MINGW_TRIPLET}-gcc-ranlib ${BBSTRO_MINGW_TRIPLET}-ranlib REQUIRED)
find_program(CMAKE_STRIP NAMES ${BBSTRO_MINGW_TRIPLET}-strip)

# The cross-built libraries' prefixes (CMAKE_PREFIX_PATH) count as roots too.
set(CMAKE_FIND_ROOT_PATH /usr/${BBSTRO_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
