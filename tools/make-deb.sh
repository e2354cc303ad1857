#!/usr/bin/env bash
# make-deb.sh -- builds the Debian package of this source tree, board data included.
# Usage: tools/make-deb.sh [--version] [--arch ARCH] [--board FILE] OUTDIR
#
# The project's sources are copied to OUTDIR/bbstro-<version>/ (tools/copy-sources.sh: what
# git tracks, never a build folder nor OUTDIR itself, wherever they lie) and built there
# with dpkg-buildpackage, so the source tree stays as it is. Leaves
# OUTDIR/bbstro_<version>_<arch>.deb, with the .buildinfo and .changes beside it, and
# nothing else of earlier runs. A board.cmake with other values than the defaults gets the
# version <version>+board<UTC time>, which sorts after the stock package and after every
# earlier build, so that apt installs it over either.
#   make-deb.sh --version OUTDIR   prints the version it would build, and builds nothing.
#   make-deb.sh --arch arm64 OUTDIR  cross-builds the package of another architecture (arm64
#                                  or armhf: tools/install-deps.sh ARCH); packages of other
#                                  architectures in OUTDIR stay.
#   --board FILE                   the board built in is board file FILE (board.toml) read
#                                  over board.cmake (tools/board-file-to-cmake.py), as a
#                                  program reads it over the board it was built with.
set -euo pipefail

only_version=""
arch=""
board_file=""
while [ $# -gt 1 ]; do
    case "$1" in
        --version) only_version=1; shift ;;
        --arch) arch=$2; shift 2 ;;
        --board) board_file="$2"; shift 2 ;;
        *) break ;;
    esac
done
if [ $# -ne 1 ]; then
    echo "usage: make-deb.sh [--version] [--arch ARCH] [--board FILE] OUTDIR" >&2
    exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
# With a board file: a copy of the tree whose board.cmake takes the file's values is the
# tree from here on (probed and packaged); the source tree stays as it is.
if [ -n "$board_file" ]; then
    rm -rf "$out/.board-tree"
    "$src/tools/copy-sources.sh" "$src" "$out/.board-tree"
    if ! python3 "$src/tools/board-file-to-cmake.py" "$board_file" "$out/.board-tree"; then
        rm -rf "$out/.board-tree"
        exit 2
    fi
    src="$out/.board-tree"
    trap 'rm -rf "$out/.board-tree"' EXIT
fi
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
# --- cross builds: the architecture asked for, and what dpkg-buildpackage is told of it.
cross=()
if [ -n "$arch" ] && [ "$arch" != "$(dpkg-architecture -q DEB_BUILD_ARCH)" ]; then
    if [ ! -f "$src/cmake/linux-$arch.cmake" ]; then
        echo "make-deb.sh: --arch $arch: no cross toolchain for it (cmake/linux-<arch>.cmake: arm64 or armhf)" >&2
        exit 2
    fi
    cross=(--host-arch "$arch" --build-profiles=cross)
fi
[ -n "$arch" ] || arch=$(dpkg-architecture -q DEB_HOST_ARCH)
# --- end of cross builds

# Whose board: a configure of the tree's board alone tells (the build's own check).
probe="$out/.board-probe"
rm -rf "$probe"
if ! cmake -S "$src" -B "$probe" -DBBSTRO_BUILD_TESTS=OFF -DBBSTRO_BUILD_BENCH=OFF >"$out/.board-probe.log" 2>&1; then
    cat "$out/.board-probe.log" >&2
    rm -rf "$probe" "$out/.board-probe.log"
    exit 1
fi
if ! cmp -s "$probe/generated/board_data.h" "$probe/generated/board_data_defaults.h"; then
    version="$version+board$(date -u +%Y%m%d%H%M%S)"
fi
rm -rf "$probe" "$out/.board-probe.log"
if [ -n "$only_version" ]; then
    echo "$version"
    exit 0
fi

# Only the package about to be built is left of its architecture: earlier ones (of any
# version) go. The sources are copied to a folder of the architecture's own, so that
# packages of two architectures can be built side by side.
tree="$out/bbstro-$version-$arch"
rm -rf "$tree" "$out"/bbstro_*_"$arch".deb "$out"/bbstro_*_"$arch".buildinfo "$out"/bbstro_*_"$arch".changes \
    "$out"/bbstro-dbgsym_*_"$arch".deb
"$src/tools/copy-sources.sh" "$src" "$tree"
if [ "$version" != "$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)" ]; then
    maintainer=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Maintainer)
    if [ -n "$board_file" ]; then
        built_with="the board of $(basename "$board_file")"
    else
        built_with="this board's own board.cmake"
    fi
    { printf 'bbstro (%s) unstable; urgency=medium\n\n  * Built with %s.\n\n -- %s  %s\n\n' \
          "$version" "$built_with" "$maintainer" "$(date -u -R)"
      cat "$src/debian/changelog"; } >"$tree/debian/changelog"
fi

jobs=$(nproc 2>/dev/null || echo 2)
(cd "$tree" && DEB_BUILD_OPTIONS="nocheck noautodbgsym parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage --build=binary --no-sign "${cross[@]}")
rm -rf "$tree"
echo "make-deb.sh: $out/bbstro_${version}_${arch}.deb"
