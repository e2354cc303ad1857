#!/usr/bin/env bash
# install-deps.sh -- installs the Debian packages a make target needs, when any is missing.
# Usage: tools/install-deps.sh build|test|web|windows|lint|deb
set -euo pipefail

build=(cmake make g++ pkg-config libsdl2-dev libsdl2-gfx-dev libgif-dev libpng-dev libcli11-dev
       libgtest-dev libgmock-dev libbenchmark-dev libx11-dev imagemagick)
e2e=(xvfb xauth xdotool x11-apps imagemagick openbox python3)
web=(emscripten nodejs npm python3 chromium)
# The Windows programs: mingw-w64, Debian's source packages of SDL2/giflib/libpng (dpkg-dev
# unpacks them), static zlib, the zip; wine and googletest's sources to test them.
windows=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev zip imagemagick
         wine64 googletest)
# The format check and the static analysis (make check-format, make tidy).
lint=(git clang-format clang-tidy)
# The Debian package (make deb).
deb=(debhelper dpkg-dev build-essential)
# The package's checks and the screensaver under the real daemon.
package=(lintian desktop-file-utils appstream man-db xscreensaver)

case "${1:-build}" in
    build) wanted=("${build[@]}") ;;
    test) wanted=("${build[@]}" "${e2e[@]}" "${web[@]}" "${windows[@]}" "${lint[@]}" "${deb[@]}" "${package[@]}") ;;
    web) wanted=("${build[@]}" "${web[@]}") ;;
    windows) wanted=("${build[@]}" "${windows[@]}") ;;
    lint) wanted=("${build[@]}" "${lint[@]}") ;;
    deb) wanted=("${build[@]}" "${deb[@]}") ;;
    *) echo "install-deps.sh: unknown set '$1' (build, test, web, windows, lint or deb)" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
    # Node.js from elsewhere than Debian may bring its own npm: the command is what counts.
    if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
