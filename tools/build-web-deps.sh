#!/usr/bin/env bash
# build-web-deps.sh -- giflib compiled to WebAssembly with Debian's emscripten, from
# Debian's own source package (emscripten's ports would need the network), for the web
# editor's GIF export.
#
# Usage: tools/build-web-deps.sh PREFIX
#
# PREFIX gets include/gif_lib.h, lib/libgif.a and licences/giflib.txt. The version is the
# one the Windows build pins; PREFIX/versions records what was built, and a PREFIX that
# already holds it is left as it is. The machine needs no deb-src entries: a temporary
# source list is made from the system's apt sources, with apt's state and cache in a
# private directory removed at the end (as tools/build-windows-deps.sh does).
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
GIFLIB_SOURCE="$(sed -n 's/^GIFLIB_SOURCE="\(.*\)"$/\1/p' "$root/tools/build-windows-deps.sh")"
[ -n "$GIFLIB_SOURCE" ] || { echo "build-web-deps.sh: no GIFLIB_SOURCE in tools/build-windows-deps.sh" >&2; exit 1; }
mkdir -p "$1"
prefix="$(cd "$1" && pwd)"
wanted="$GIFLIB_SOURCE emscripten=$(dpkg-query -W -f='${Version}' emscripten)
$(cd "$root" && sha256sum tools/build-web-deps.sh)"
if [ -f "$prefix/versions" ] && [ "$(cat "$prefix/versions")" = "$wanted" ]; then
    exit 0
fi
echo "Building giflib for WebAssembly into $prefix: $GIFLIB_SOURCE"
rm -rf "$prefix/include" "$prefix/lib" "$prefix/licences" "$prefix/versions"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP
chmod 755 "$work"  # apt's download user reads and writes here as well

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
"${apt[@]}" update ||
    { echo "build-web-deps.sh: apt-get update of the temporary deb-src list failed" >&2; exit 1; }
mkdir -p "$work/src"
(cd "$work/src" && "${apt[@]}" source "$GIFLIB_SOURCE" >"$work/source.log" 2>&1) ||
    { cat "$work/source.log" >&2; echo "build-web-deps.sh: Debian's source package $GIFLIB_SOURCE cannot be had" >&2; exit 1; }
gif="$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'giflib-*' | head -n 1)"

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
