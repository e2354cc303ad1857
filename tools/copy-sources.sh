#!/usr/bin/env bash
# copy-sources.sh -- copies the project's sources, and nothing built from them, into a new directory.
# Usage: tools/copy-sources.sh SOURCE DEST
#
# In a git checkout the sources are what git tracks (as they are on disk, edits included; a
# tracked file deleted on disk is left out). Elsewhere (an unpacked tarball) they are the
# tree without .git, node_modules and any CMake build folder (one holding a CMakeCache.txt),
# whatever its name. The list is made before anything is written into DEST, which must be
# new or empty: a DEST inside SOURCE (in build/, or in a build folder of another name such
# as out/) is never copied into itself.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: copy-sources.sh SOURCE DEST" >&2
    exit 2
fi
src=$(cd "$1" && pwd -P)
mkdir -p "$2"
dest=$(cd "$2" && pwd -P)
if [ -n "$(ls -A "$dest")" ]; then
    echo "copy-sources.sh: $dest is not empty; give a new or empty directory" >&2
    exit 2
fi
list=$(mktemp)
trap 'rm -f "$list"' EXIT

if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$src" ]; then
    git -C "$src" ls-files -z --cached |
        while IFS= read -r -d '' f; do
            if [ -e "$src/$f" ] || [ -L "$src/$f" ]; then printf '%s\0' "$f"; fi
        done >"$list"
else
    (cd "$src" && find . -mindepth 1 -type d \( -name .git -o -name node_modules \
        -o -exec test -e '{}/CMakeCache.txt' ';' \) -prune -o ! -type d -print0) >"$list"
fi
tar -C "$src" --null --no-recursion -T "$list" -cf - | tar -C "$dest" -xf -
