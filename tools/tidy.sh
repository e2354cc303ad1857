#!/usr/bin/env bash
# tidy.sh -- clang-tidy over the project's own sources in a build's compilation database, in parallel.
# Usage: tools/tidy.sh [BUILD_DIR] [JOBS]. The checks are in .clang-tidy; any finding fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
db=$build/compile_commands.json
[ -f "$db" ] || { echo "tidy: $db is missing: configure the build first (cmake --preset release)" >&2; exit 2; }

# The project's own translation units as this host builds them: the database lists no source
# of a backend that does not build here, and generated or copied files live under build/.
root_pattern=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')  # the path taken literally
own="^$root_pattern/(src|tools|tests|bench)/"
mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" | grep -E "$own" | sort -u)
[ ${#files[@]} -gt 0 ] || { echo "tidy: no sources of the project in $db" >&2; exit 2; }

# clang-tidy 17 and later read cert-err33-c's CheckedFunctions as regular expressions that
# match anywhere in a name (::write would take writeOut); 14 takes them as exact names. For
# the newer ones each is anchored, in a copy of the configuration given with --config-file,
# which tests/ and bench/ get with their own checks added (it takes the place of every
# .clang-tidy), so that Debian 12's 14 and 13's 19 check the same calls.
major=$(clang-tidy --version | sed -nE 's/.*version ([0-9]+).*/\1/p' | head -n 1)
config_root="" config_tests="" config_bench=""
if [ "${major:-0}" -ge 17 ]; then
    for part in root tests bench; do
        extra=""
        [ "$part" = root ] || extra=$(sed -nE "s/^Checks: '(.*)'$/\1/p" "$root/$part/.clang-tidy")
        sed -E '/cert-err33-c.CheckedFunctions/{n;s/::([A-Za-z_0-9]+)/^::\1$/g}' "$root/.clang-tidy" |
            awk -v extra="$extra" '
                /^Checks: >/ { inside = 1; print; next }
                inside && !/^  / { if (extra != "") print "  ," extra; inside = 0 }
                { print }' >"$build/clang-tidy-$part.yaml"
        printf -v "config_$part" '%s' "$build/clang-tidy-$part.yaml"
    done
fi

# One clang-tidy a file; only a failing file's report is printed. GCC-only warning flags in the
# database are not clang-tidy's business.
export build own root config_root config_tests config_bench
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} bash -c \
    'case "$1" in "$root"/tests/*) config=$config_tests ;; "$root"/bench/*) config=$config_bench ;; *) config=$config_root ;; esac
     out=$(clang-tidy --quiet -p "$build" ${config:+--config-file="$config"} --header-filter="$own" --extra-arg=-Wno-unknown-warning-option "$1" 2>&1) || { printf "%s\n" "$out" >&2; exit 1; }' _ {} ||
    { echo "tidy: clang-tidy found faults (above); fix them, or suppress a check in .clang-tidy with its reason" >&2; exit 1; }
echo "tidy: ${#files[@]} files clean"
