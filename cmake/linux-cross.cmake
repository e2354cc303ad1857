# linux-cross.cmake -- what the two Linux cross toolchains (linux-arm64.cmake,
# linux-armhf.cmake) share: Debian's cross compilers for BBSTRO_CROSS_TRIPLET, the libraries
# of that architecture installed through multiarch (libsdl2-dev:arm64 ...: headers in
# /usr/include, libraries in /usr/lib/<triplet>), its pkg-config, and qemu-user to run what
# the build itself must run (the recorder that cuts the icons) and the tests.
set(CMAKE_SYSTEM_NAME Linux)
find_program(CMAKE_C_COMPILER NAMES ${BBSTRO_CROSS_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${BBSTRO_CROSS_TRIPLET}-g++ REQUIRED)
find_program(PKG_CONFIG_EXECUTABLE NAMES ${BBSTRO_CROSS_TRIPLET}-pkg-config REQUIRED)
set(CMAKE_LIBRARY_ARCHITECTURE ${BBSTRO_CROSS_TRIPLET})
# The loader and libraries of the architecture are where multiarch puts them (/lib,
# /usr/lib/<triplet>), so qemu needs no root of its own.
find_program(CMAKE_CROSSCOMPILING_EMULATOR NAMES ${BBSTRO_CROSS_QEMU})

# Only the architecture's libraries and packages; programs are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${BBSTRO_CROSS_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
