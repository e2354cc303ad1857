#!/usr/bin/env bash
# clang-of-release.sh -- prints the major version of the Debian release's own clang, the
# one whose clang, libFuzzer and sanitizer runtimes install-deps.sh installs and the board
# file fuzzer builds with: Debian 12's 14, Debian 13's 19. On another release it says so
# and takes the one its `clang` package stands for (apt's lists must be up to date).
set -euo pipefail
# shellcheck disable=SC1091
. /etc/os-release
case "${ID:-}:${VERSION_ID:-}" in
    debian:12) echo 14 ;;
    debian:13) echo 19 ;;
    *)
        n="$(apt-cache depends clang 2>/dev/null | sed -nE 's/^ *Depends: clang-([0-9]+)$/\1/p' | head -n 1)"
        if [ -z "$n" ]; then
            echo "clang-of-release.sh: ${PRETTY_NAME:-this system} is neither Debian 12 nor 13, and its apt" \
                 "lists name no clang package (run apt-get update)" >&2
            exit 1
        fi
        echo "clang-of-release.sh: ${PRETTY_NAME:-this system} is neither Debian 12 nor 13: its clang is $n" >&2
        echo "$n"
        ;;
esac
