#!/usr/bin/env bash
# make_run_test.sh -- `make run` with the show's way of ending: its normal end (status 1, after
# the farewell) ends make quietly with 0; a show that could not start (2) or that died of a
# signal fails make. The Makefile is the project's own; install-deps.sh, cmake and the show
# are stand-ins, so nothing is built.
#   make_run_test.sh SOURCE_DIR
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$1/Makefile" "$work/Makefile"
mkdir -p "$work/tools" "$work/bin" "$work/build/release"
printf '#!/bin/sh\nexit 0\n' >"$work/tools/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
cat >"$work/build/release/bbstro" <<'SHOW'
#!/bin/sh
printf 'the farewell\n'
[ "$END" = signal ] && kill -TERM $$
exit "$END"
SHOW
chmod +x "$work/tools/install-deps.sh" "$work/bin/cmake" "$work/build/release/bbstro"

failures=0
# the show's end | make's status | make says nothing on stderr (quiet) or its error (said)
while IFS='|' read -r end expected error; do
    status=0
    out=$(cd "$work" && END=$end PATH="$work/bin:$PATH" make --no-print-directory run 2>"$work/err") || status=$?
    err=$(cat "$work/err")
    if [ "$status" -ne "$expected" ] || [[ "$out" != *"the farewell"* ]]; then
        echo "FAIL: a show ending with $end: make's status $status (expected $expected), output: $out" >&2
        failures=$((failures + 1))
    fi
    if { [ "$error" = quiet ] && [ -n "$err" ]; } || { [ "$error" = said ] && [ -z "$err" ]; }; then
        echo "FAIL: a show ending with $end: make said: $err" >&2
        failures=$((failures + 1))
    fi
done <<'CASES'
1|0|quiet
0|0|quiet
2|2|said
signal|2|said
CASES

if [ "$failures" -ne 0 ]; then
    echo "make_run_test.sh: $failures failure(s)" >&2
    exit 1
fi
echo "make_run_test.sh: every case passed"
