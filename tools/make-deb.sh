#!/usr/bin/env bash
# make-deb.sh -- builds the Debian package of this source tree, board data included.
# Usage: tools/make-deb.sh OUTDIR
#
# The project's sources are copied to OUTDIR/bbstro-<version>/ (tools/copy-sources.sh: what
# git tracks, never a build folder nor OUTDIR itself, wherever they lie) and built there
# with dpkg-buildpackage, so the source tree stays as it is. Leaves
# OUTDIR/bbstro_<version>_<arch>.deb, with the .buildinfo and .changes beside it.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: make-deb.sh OUTDIR" >&2
    exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
tree="$out/bbstro-$version"

rm -rf "$tree" "$out/bbstro_${version}_${arch}".{deb,buildinfo,changes} "$out/bbstro-dbgsym_${version}_${arch}.deb"
"$src/tools/copy-sources.sh" "$src" "$tree"

jobs=$(nproc 2>/dev/null || echo 2)
(cd "$tree" && DEB_BUILD_OPTIONS="nocheck noautodbgsym parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage --build=binary --no-sign)
rm -rf "$tree"
echo "make-deb.sh: $out/bbstro_${version}_${arch}.deb"
