#!/usr/bin/env bash
# build-windows-deps.sh -- cross-builds the libraries the Windows programs link statically
# (SDL2, giflib, libpng) from Debian's own source packages, with the mingw-w64 toolchain.
#
# Usage: tools/build-windows-deps.sh PREFIX
#
# PREFIX gets include/, lib/ and the CMake package files of SDL2, giflib, libpng and CLI11
# (header-only, copied from the host's libcli11-dev); zlib is Debian's libz-mingw-w64-dev.
# The versions are pinned below; PREFIX/versions records what was built, and a PREFIX that
# already holds it is left as it is: a second run costs nothing.
#
# The machine needs no deb-src entries: a temporary source list is made from the system's
# own apt sources, with apt's state and cache in a private directory that is removed at
# the end, so the system's apt configuration is neither read for state nor changed.
set -euo pipefail

SDL2_SOURCE="libsdl2=2.26.5+dfsg-1"
GIFLIB_SOURCE="giflib=5.2.1-2.5+deb12u1"
LIBPNG_SOURCE="libpng1.6=1.6.39-2+deb12u5"

[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$1"
prefix="$(cd "$1" && pwd)"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
triplet=x86_64-w64-mingw32
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# What was built, and how: the versions, the host's CLI11 and mingw-w64, this script and
# the toolchain file (a change to either builds the libraries again).
wanted="$SDL2_SOURCE $GIFLIB_SOURCE $LIBPNG_SOURCE cli11=$(dpkg-query -W -f='${Version}' libcli11-dev)
mingw=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix) zlib=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
$(cd "$root" && sha256sum tools/build-windows-deps.sh cmake/mingw-w64-x86_64.cmake)"

if [ -f "$prefix/versions" ] && [ "$(cat "$prefix/versions")" = "$wanted" ]; then
    exit 0
fi
echo "Cross-building the Windows libraries into $prefix: $SDL2_SOURCE $GIFLIB_SOURCE $LIBPNG_SOURCE"
rm -rf "$prefix/bin" "$prefix/include" "$prefix/lib" "$prefix/share" "$prefix/licences" "$prefix/versions"
mkdir -p "$prefix"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP  # through the EXIT trap: nothing is left in /tmp
chmod 755 "$work"  # apt's download user reads and writes here as well

# --- A deb-src list from the system's own sources --------------------------------------
mkdir -p "$work/apt/sources.list.d" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
: >"$work/apt/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$work/apt/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$work/apt/sources.list"
done
chmod -R a+rwX "$work/apt"
apt=(apt-get -qq
     -o "Dir::Etc::SourceList=$work/apt/sources.list"
     -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
     -o "Dir::State::Lists=$work/apt/lists"
     -o "Dir::Cache=$work/apt/cache")
if ! "${apt[@]}" update; then
    echo "build-windows-deps.sh: apt-get update of the temporary deb-src list failed: Debian's source" \
         "packages are needed to build SDL2, giflib and libpng for Windows" >&2
    exit 1
fi
mkdir -p "$work/src"
for package in "$SDL2_SOURCE" "$GIFLIB_SOURCE" "$LIBPNG_SOURCE"; do
    if ! (cd "$work/src" && "${apt[@]}" source "$package" >"$work/apt/source.log" 2>&1); then
        cat "$work/apt/source.log" >&2
        name="${package%%=*}"
        echo "build-windows-deps.sh: Debian's source package $package cannot be had." >&2
        echo "  Versions the system's sources offer:" \
             "$(apt-cache -o "Dir::Etc::SourceList=$work/apt/sources.list" \
                          -o "Dir::Etc::SourceParts=$work/apt/sources.list.d" \
                          -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" \
                          showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | tr '\n' ' ')" >&2
        echo "  Change the pinned version in tools/build-windows-deps.sh to one of them." >&2
        exit 1
    fi
done
src() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1; }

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

# --- CLI11: headers and its relocatable CMake package, from the host --------------------
cp -r /usr/include/CLI "$prefix/include/"
mkdir -p "$prefix/share/cmake"
cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/"

# The licences of what the programs link, for the zip.
mkdir -p "$prefix/licences"
cp "$(src libsdl2)/LICENSE.txt" "$prefix/licences/SDL2.txt"
cp "$gif/COPYING" "$prefix/licences/giflib.txt"
cp "$(src libpng1.6)/LICENSE" "$prefix/licences/libpng.txt"
zcat -f /usr/share/doc/libz-mingw-w64-dev/copyright >"$prefix/licences/zlib.txt"

echo "$wanted" >"$prefix/versions"
echo "Windows libraries ready in $prefix"
