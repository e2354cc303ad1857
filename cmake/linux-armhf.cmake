# linux-armhf.cmake -- CMake toolchain for 32-bit ARM Linux with hardware floating point
# (Debian's armhf: ARMv7 and later, a Raspberry Pi 2 or later under a 32-bit system), with
# crossbuild-essential-armhf (see linux-cross.cmake).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(BBSTRO_CROSS_TRIPLET arm-linux-gnueabihf)
set(BBSTRO_CROSS_QEMU qemu-arm-static qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")
# Files past 2 GiB (a long raw recording) on a 32-bit system: 64-bit file offsets, as
# Debian's own 32-bit packages are built.
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
