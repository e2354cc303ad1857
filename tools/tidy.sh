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

# One clang-tidy a file; only a failing file's report is printed. GCC-only warning flags in the
# database are not clang-tidy's business.
export build own
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} bash -c \
    'out=$(clang-tidy --quiet -p "$build" --header-filter="$own" --extra-arg=-Wno-unknown-warning-option "$1" 2>&1) || { printf "%s\n" "$out" >&2; exit 1; }' _ {} ||
    { echo "tidy: clang-tidy found faults (above); fix them, or suppress a check in .clang-tidy with its reason" >&2; exit 1; }
echo "tidy: ${#files[@]} files clean"
