#!/usr/bin/env bash
# build-windows-deps.sh -- cross-builds the libraries the Windows programs link statically
# (SDL2, giflib, libpng, libwebp) from Debian's own source packages, with the mingw-w64 toolchain.
#
# Usage: tools/build-windows-deps.sh PREFIX
#
# PREFIX gets include/, lib/ and the CMake package files of SDL2, giflib, libpng, libwebp and CLI11
# (header-only, copied from the host's libcli11-dev); zlib is Debian's libz-mingw-w64-dev.
# The versions are pinned per Debian release (debian_source_pins in tools/debian-sources.sh);
# PREFIX/versions records what was built, and a PREFIX that already holds it is left as it
# is: a second run costs nothing.
#
# The machine needs no deb-src entries (tools/debian-sources.sh fetches the sources).
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=tools/debian-sources.sh
source "$root/tools/debian-sources.sh"
debian_source_pins build-windows-deps.sh
debian_sources_resolve build-windows-deps.sh SDL2_SOURCE GIFLIB_SOURCE LIBPNG_SOURCE LIBWEBP_SOURCE
mkdir -p "$1"
prefix="$(cd "$1" && pwd)"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
triplet=x86_64-w64-mingw32
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# What was built, and how: the versions, the host's CLI11 and mingw-w64, this script and
# the toolchain file (a change to either builds the libraries again).
wanted="$SDL2_SOURCE $GIFLIB_SOURCE $LIBPNG_SOURCE $LIBWEBP_SOURCE cli11=$(dpkg-query -W -f='${Version}' libcli11-dev)
mingw=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix) zlib=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
$(cd "$root" && sha256sum tools/build-windows-deps.sh tools/debian-sources.sh cmake/mingw-w64-x86_64.cmake)"

if [ -f "$prefix/versions" ] && [ "$(cat "$prefix/versions")" = "$wanted" ]; then
    exit 0
fi
echo "Cross-building the Windows libraries into $prefix: $SDL2_SOURCE $GIFLIB_SOURCE $LIBPNG_SOURCE $LIBWEBP_SOURCE"
rm -rf "$prefix/bin" "$prefix/include" "$prefix/lib" "$prefix/share" "$prefix/licences" "$prefix/versions"
mkdir -p "$prefix"

debian_sources_start build-windows-deps.sh "to build SDL2, giflib, libpng and libwebp for Windows"
debian_sources_fetch build-windows-deps.sh "$SDL2_SOURCE" "$GIFLIB_SOURCE" "$LIBPNG_SOURCE" "$LIBWEBP_SOURCE"
src() { debian_source_dir "$1"; }

cross_cmake=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix")

# --- SDL2, static, with its own CMake ---------------------------------------------------
cmake -S "$(src libsdl2)" -B "$work/build/sdl2" "${cross_cmake[@]}" \
      -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON >"$work/sdl2.log" 2>&1 ||
    { cat "$work/sdl2.log" >&2; echo "build-windows-deps.sh: configuring SDL2 failed" >&2; exit 1; }
cmake --build "$work/build/sdl2" -j "$jobs" >>"$work/sdl2.log" 2>&1 &&
    cmake --install "$work/build/sdl2" >>"$work/sdl2.log" 2>&1 ||
    { tail -n 40 "$work/sdl2.log" >&2; echo "build-windows-deps.sh: building SDL2 failed" >&2; exit 1; }

# --- giflib: its Makefile builds for Unix only; the library is eight C files ------------
gif="$(src giflib)"
mkdir -p "$work/build/giflib" "$prefix/include" "$prefix/lib"
for c in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    $triplet-gcc -std=gnu99 -O2 -Wall -Wno-format-truncation -c "$gif/$c.c" -o "$work/build/giflib/$c.o"
done
$triplet-ar rcs "$prefix/lib/libgif.a" "$work/build/giflib"/*.o
cp "$gif/gif_lib.h" "$prefix/include/"

# --- libpng, static, with its own CMake, on Debian's static mingw zlib -------------------
cmake -S "$(src libpng1.6)" -B "$work/build/libpng" "${cross_cmake[@]}" \
      -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
      -DZLIB_LIBRARY=/usr/$triplet/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triplet/include \
      >"$work/libpng.log" 2>&1 &&
    cmake --build "$work/build/libpng" -j "$jobs" >>"$work/libpng.log" 2>&1 &&
    cmake --install "$work/build/libpng" >>"$work/libpng.log" 2>&1 ||
    { tail -n 40 "$work/libpng.log" >&2; echo "build-windows-deps.sh: building libpng failed" >&2; exit 1; }

# --- libwebp, static, with its own CMake: the library and libwebpmux (WebPAnimEncoder) --
# Its programs are left out (they would want the host's image libraries); its threads are
# kept, as Debian's build has them (the encoder's bytes do not depend on them).
cmake -S "$(src libwebp)" -B "$work/build/libwebp" "${cross_cmake[@]}" -DBUILD_SHARED_LIBS=OFF \
      -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
      -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
      -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON >"$work/libwebp.log" 2>&1 &&
    cmake --build "$work/build/libwebp" -j "$jobs" >>"$work/libwebp.log" 2>&1 &&
    cmake --install "$work/build/libwebp" >>"$work/libwebp.log" 2>&1 ||
    { tail -n 40 "$work/libwebp.log" >&2; echo "build-windows-deps.sh: building libwebp failed" >&2; exit 1; }

# --- CLI11: headers and its relocatable CMake package, from the host --------------------
cp -r /usr/include/CLI "$prefix/include/"
mkdir -p "$prefix/share/cmake"
cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/"

# The licences of what the programs link, for the zip.
mkdir -p "$prefix/licences"
cp "$(src libsdl2)/LICENSE.txt" "$prefix/licences/SDL2.txt"
cp "$gif/COPYING" "$prefix/licences/giflib.txt"
cp "$(src libpng1.6)/LICENSE" "$prefix/licences/libpng.txt"
cat "$(src libwebp)/COPYING" "$(src libwebp)/PATENTS" >"$prefix/licences/libwebp.txt"
zcat -f /usr/share/doc/libz-mingw-w64-dev/copyright >"$prefix/licences/zlib.txt"

echo "$wanted" >"$prefix/versions"
echo "Windows libraries ready in $prefix"
