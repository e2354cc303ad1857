# linux-arm64.cmake -- CMake toolchain for 64-bit ARM Linux (Debian's arm64: a Raspberry Pi
# 3, 4 or 5 under a 64-bit system), with crossbuild-essential-arm64 (see linux-cross.cmake).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BBSTRO_CROSS_TRIPLET aarch64-linux-gnu)
set(BBSTRO_CROSS_QEMU qemu-aarch64-static qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")
