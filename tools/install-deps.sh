#!/usr/bin/env bash
# install-deps.sh -- installs the Debian packages a make target needs, when any is missing.
# Usage: tools/install-deps.sh build|test|web|windows|lint|deb|bench|arm64|armhf|debian13
set -euo pipefail

build=(cmake make g++ pkg-config libsdl2-dev libsdl2-gfx-dev libgif-dev libpng-dev libcli11-dev libtomlplusplus-dev
       libgtest-dev libgmock-dev libbenchmark-dev libx11-dev imagemagick libsixel-dev libchafa-dev zlib1g-dev
       libwebp-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
e2e=(xvfb xauth xdotool x11-apps x11-xkb-utils imagemagick openbox python3 python3-pil tmux xterm kitty ansilove gifsicle
     ffmpeg)
# The web page: emscripten, the Debian source packages of giflib, libpng, zlib and libwebp
# for it (dpkg-dev unpacks them), and the browser tests' Node.js and Chromium.
web=(emscripten dpkg-dev nodejs npm python3 chromium)
# The Windows programs: mingw-w64, Debian's source packages of SDL2/giflib/libpng/libwebp
# (dpkg-dev unpacks them), static zlib, the zip; wine, googletest's sources and strace (which slows a
# thread's end under wine) to test them.
windows=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev zip imagemagick groff-base
         wine64 googletest strace)
# The ARM Linux programs and packages (presets arm64 and armhf, make deb ARCH=...): Debian's
# cross compilers, the architecture's libraries through multiarch (cross_arch adds the
# architecture to dpkg first), and qemu-user to run the programs and tests on this machine;
# build-essential too, which a cross package build asks for as the build machine's own.
cross_set() {
    local a=$1
    cross=(crossbuild-essential-"$a" qemu-user-static debhelper dpkg-dev build-essential imagemagick)
    for p in libsdl2-dev libgif-dev libpng-dev libsixel-dev zlib1g-dev libx11-dev libwebp-dev libavformat-dev \
             libavcodec-dev libswscale-dev libavutil-dev libgtest-dev libgmock-dev pkg-config; do
        cross+=("$p:$a")
    done
}
cross_arch=""
# The board file fuzzer: the release's own clang (tools/clang-of-release.sh), its libFuzzer
# and its sanitizer runtimes (in libclang-rt-N-dev since clang 16, in clang-N's own before).
fuzz=()
fuzz_packages() {
    local n
    n="$("$(dirname "$0")/clang-of-release.sh")" || exit 1
    fuzz=("clang-$n" "libfuzzer-$n-dev")
    [ "$n" -lt 16 ] || fuzz+=("libclang-rt-$n-dev")
}
# A Debian 13 root to build and test in (make test-debian13, tools/debian13.sh).
debian13=(debootstrap)
# The format check and the static analysis (make check-format, make tidy).
lint=(git clang-format clang-tidy)
# make bench: the terminal peer the cells are measured against (mpv --vo=tct); img2webp and
# gifsicle, the WebP's and the GIF's peers; ffmpeg for the MP4's PSNR; apngasm for the APNG beside them.
bench=(mpv webp gifsicle ffmpeg apngasm)
# The Debian package (make deb).
deb=(debhelper dpkg-dev build-essential python3)  # python3 (3.11 or later, tomllib): make deb BOARD=
# The package's checks and the screensaver under the real daemon.
package=(lintian desktop-file-utils appstream man-db xscreensaver)

case "${1:-build}" in
    build) wanted=("${build[@]}") ;;
    test) fuzz_packages
          wanted=("${build[@]}" "${e2e[@]}" "${web[@]}" "${windows[@]}" "${lint[@]}" "${deb[@]}" "${package[@]}" "${fuzz[@]}"
                  "${bench[@]}" "${debian13[@]}") ;;
    web) wanted=("${build[@]}" "${web[@]}") ;;
    windows) wanted=("${build[@]}" "${windows[@]}") ;;
    lint) wanted=("${build[@]}" "${lint[@]}") ;;
    deb) wanted=("${build[@]}" "${deb[@]}") ;;
    bench) wanted=("${build[@]}" "${bench[@]}") ;;
    arm64|armhf) cross_set "$1"; cross_arch=$1; wanted=("${build[@]}" "${cross[@]}") ;;
    debian13) wanted=("${debian13[@]}") ;;
    *) echo "install-deps.sh: unknown set '$1' (build, test, web, windows, lint, deb, bench, arm64, armhf or debian13)" >&2; exit 2 ;;
esac
# make test builds both ARM architectures too.
if [ "${1:-build}" = test ]; then
    cross_set arm64; wanted+=("${cross[@]}")
    cross_set armhf; wanted+=("${cross[@]}")
    cross_arch="arm64 armhf"
fi

missing=()
for p in "${wanted[@]}"; do
    # Node.js from elsewhere than Debian may bring its own npm: the command is what counts.
    if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Runs an apt-get command; while another apt or dpkg holds its lock (a machine that has just
# booted runs its own updates), says so once and tries again, for up to five minutes.
wait_seconds=${BBSTRO_APT_WAIT_SECONDS:-300}
retry_seconds=${BBSTRO_APT_RETRY_SECONDS:-5}
apt_get() {
    local log status locked said="" deadline=$((SECONDS + wait_seconds))
    log=$(mktemp)
    while :; do
        set +e
        if [ -z "$said" ]; then
            "$@" 2>&1 | tee "$log"
            status=${PIPESTATUS[0]}
        else  # while waiting, apt's own complaint about the lock is not repeated
            "$@" >"$log" 2>&1
            status=$?
        fi
        set -e
        locked=""
        grep -qiE 'could not get lock|unable to acquire|unable to lock' "$log" && locked=1
        [ -n "$said" ] && [ -z "$locked" ] && cat "$log"
        [ "$status" -eq 0 ] || [ -z "$locked" ] && break
        if [ $SECONDS -ge $deadline ]; then
            echo "install-deps.sh: the apt lock is still held after ${wait_seconds} seconds; try again when the other package manager is done" >&2
            break
        fi
        [ -n "$said" ] || echo "install-deps.sh: another package manager holds the apt lock; waiting for it (up to ${wait_seconds} seconds) ..." >&2
        said=1
        sleep "$retry_seconds"
    done
    rm -f "$log"
    return "$status"
}

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# A foreign architecture's packages come through multiarch: dpkg is told of it once (apt-get
# update then fetches its package lists beside the machine's own).
for a in $cross_arch; do
    dpkg --print-foreign-architectures | grep -qx "$a" || $sudo dpkg --add-architecture "$a"
done
apt_get $sudo apt-get update -qq
apt_get $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
