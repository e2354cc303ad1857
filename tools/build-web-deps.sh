#!/usr/bin/env bash
# build-web-deps.sh -- giflib compiled to WebAssembly with Debian's emscripten, from
# Debian's own source package (emscripten's ports would need the network), for the web
# editor's GIF export.
#
# Usage: tools/build-web-deps.sh PREFIX
#
# PREFIX gets include/gif_lib.h, lib/libgif.a and licences/giflib.txt. The version is the
# one the Windows build takes, pinned per Debian release (tools/debian-sources.sh);
# PREFIX/versions records what was built, and a PREFIX that already holds it is left as it
# is. The machine needs no deb-src entries (tools/debian-sources.sh fetches the source).
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=tools/debian-sources.sh
source "$root/tools/debian-sources.sh"
debian_source_pins build-web-deps.sh
debian_sources_resolve build-web-deps.sh GIFLIB_SOURCE
mkdir -p "$1"
prefix="$(cd "$1" && pwd)"
wanted="$GIFLIB_SOURCE emscripten=$(dpkg-query -W -f='${Version}' emscripten)
$(cd "$root" && sha256sum tools/build-web-deps.sh tools/debian-sources.sh)"
if [ -f "$prefix/versions" ] && [ "$(cat "$prefix/versions")" = "$wanted" ]; then
    exit 0
fi
echo "Building giflib for WebAssembly into $prefix: $GIFLIB_SOURCE"
rm -rf "$prefix/include" "$prefix/lib" "$prefix/licences" "$prefix/versions"

debian_sources_start build-web-deps.sh "to build giflib for WebAssembly"
debian_sources_fetch build-web-deps.sh "$GIFLIB_SOURCE"
gif="$(debian_source_dir giflib)"

# The library is eight C files; its Makefile builds for Unix only.
mkdir -p "$work/build" "$prefix/include" "$prefix/lib" "$prefix/licences"
for c in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    NODE_PATH=/usr/share/nodejs emcc -std=gnu99 -O2 -Wall -c "$gif/$c.c" -o "$work/build/$c.o"
done
emar rcs "$prefix/lib/libgif.a" "$work/build"/*.o
cp "$gif/gif_lib.h" "$prefix/include/"
cp "$gif/COPYING" "$prefix/licences/giflib.txt"
echo "$wanted" >"$prefix/versions"
echo "giflib for WebAssembly ready in $prefix"
