#!/usr/bin/env bash
# build-web-deps.sh -- giflib, libpng with zlib, and libwebp compiled to WebAssembly with
# Debian's emscripten, from Debian's own source packages (emscripten's ports would need the
# network), for the web editor's exports: the GIF, the indexed PNGs and the animated WebP.
#
# Usage: tools/build-web-deps.sh PREFIX
#
# PREFIX gets include/, lib/ (libgif.a, libpng.a, libz.a, libwebp.a with its mux) and
# licences/. giflib, libpng and zlib are pinned per Debian release (tools/debian-sources.sh),
# giflib and libpng as the Windows build takes them; libwebp is the source of the host's own
# libwebp-dev, so that the editor's WebP encoder is the one bbstro-record links, byte for
# byte. PREFIX/versions records what was built, and a PREFIX
# that already holds it is left as it is. The machine needs no deb-src entries
# (tools/debian-sources.sh fetches the sources).
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=tools/debian-sources.sh
source "$root/tools/debian-sources.sh"
debian_source_pins build-web-deps.sh
# The source an installed package was built from (name=version); the bare source name, for
# its newest version, when the package is not installed.
installed_source() {
    dpkg-query -W -f='${source:Package}=${source:Version}\n' "$1" 2>/dev/null | head -n 1 | grep . || echo "$2"
}
LIBWEBP_SOURCE="$(installed_source libwebp-dev libwebp)"
# A release that pins no zlib takes the installed one's source too: a bare name would start
# the deb-src list (an apt-get update) on every run, before the check below that the
# libraries are built already, and fail offline.
[ "${ZLIB_SOURCE#*=}" != "$ZLIB_SOURCE" ] || ZLIB_SOURCE="$(installed_source zlib1g-dev "$ZLIB_SOURCE")"
debian_sources_resolve build-web-deps.sh GIFLIB_SOURCE LIBPNG_SOURCE ZLIB_SOURCE LIBWEBP_SOURCE
mkdir -p "$1"
prefix="$(cd "$1" && pwd)"
wanted="$GIFLIB_SOURCE $LIBPNG_SOURCE $ZLIB_SOURCE $LIBWEBP_SOURCE emscripten=$(dpkg-query -W -f='${Version}' emscripten)
$(cd "$root" && sha256sum tools/build-web-deps.sh tools/debian-sources.sh)"
if [ -f "$prefix/versions" ] && [ "$(cat "$prefix/versions")" = "$wanted" ]; then
    exit 0
fi
echo "Building the editor's libraries for WebAssembly into $prefix: $GIFLIB_SOURCE $LIBPNG_SOURCE $ZLIB_SOURCE $LIBWEBP_SOURCE"
rm -rf "$prefix/include" "$prefix/lib" "$prefix/licences" "$prefix/versions"

debian_sources_start build-web-deps.sh "to build giflib, libpng, zlib and libwebp for WebAssembly"
debian_sources_fetch build-web-deps.sh "$GIFLIB_SOURCE" "$LIBPNG_SOURCE" "$ZLIB_SOURCE" "$LIBWEBP_SOURCE"
mkdir -p "$work/build" "$prefix/include" "$prefix/lib" "$prefix/licences"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# Each library's C files into one archive: $1 the archive's name, $2 the source folder, $3
# more compiler options (one word each), the rest the files. Their own build systems are
# for Unix; these are plain C. No threads, no SIMD (libwebp's plain C is what it falls back
# to, the same results as its SSE2).
compile() {
    local name="$1" dir="$2" flags="$3" c objects=() failed=0
    shift 3
    mkdir -p "$work/build/$name"
    for c in "$@"; do
        objects+=("$work/build/$name/$(echo "$c" | tr / _).o")
        # shellcheck disable=SC2086  # flags: words
        NODE_PATH=/usr/share/nodejs emcc -std=gnu99 -O2 -Wall $flags -c "$dir/$c" -o "${objects[-1]}" &
        [ "$(jobs -rp | wc -l)" -lt "$jobs" ] || wait -n || failed=1
    done
    while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
    [ "$failed" = 0 ] || { echo "build-web-deps.sh: compiling $name for WebAssembly failed" >&2; exit 1; }
    emar rcs "$prefix/lib/$name.a" "${objects[@]}"
}

gif="$(debian_source_dir giflib)"
compile libgif "$gif" "" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c openbsd-reallocarray.c quantize.c
cp "$gif/gif_lib.h" "$prefix/include/"
cp "$gif/COPYING" "$prefix/licences/giflib.txt"

zlib="$(debian_source_dir zlib)"
compile libz "$zlib" "" adler32.c crc32.c deflate.c inffast.c inflate.c inftrees.c trees.c zutil.c
cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"
sed -n '/^Copyright notice:/,$p' "$zlib/README" >"$prefix/licences/zlib.txt"

# libpng's settings are its own defaults (the prebuilt pnglibconf.h), as Debian builds it,
# but for setjmp: emscripten makes longjmp with JavaScript the module does not have. No
# error is expected writing into memory; one ends the module (libpng's abort).
png="$(debian_source_dir libpng1.6)"
# (The simplified API is built on setjmp, and goes too.)
grep -Ev '^#define PNG_(SETJMP|SIMPLIFIED_[A-Z_]*)_SUPPORTED$' "$png/scripts/pnglibconf.h.prebuilt" >"$png/pnglibconf.h"
compile libpng "$png" "-I$prefix/include" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c \
    pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
cp "$png/png.h" "$png/pngconf.h" "$png/pnglibconf.h" "$prefix/include/"
cp "$png/LICENSE" "$prefix/licences/libpng.txt"

# libwebp: the encoder with what it uses (its sharp YUV, and the decoder the animation
# encoder checks frames with), and the mux's animation encoder.
webp="$(debian_source_dir libwebp)"
webp_sources=()
for d in src/enc src/dec src/dsp src/utils src/mux sharpyuv; do
    for c in "$webp/$d"/*.c; do webp_sources+=("${c#"$webp/"}"); done
done
compile libwebp "$webp" "-I$webp" "${webp_sources[@]}"
mkdir -p "$prefix/include/webp"
cp "$webp/src/webp/encode.h" "$webp/src/webp/mux.h" "$webp/src/webp/mux_types.h" "$webp/src/webp/types.h" \
    "$prefix/include/webp/"
cp "$webp/COPYING" "$prefix/licences/libwebp.txt"

echo "$wanted" >"$prefix/versions"
echo "The editor's libraries for WebAssembly are ready in $prefix"
