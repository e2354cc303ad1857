#!/usr/bin/env bash
# install_deps_test.sh -- tools/install-deps.sh when apt's lock is held by another package
# manager: it waits, saying so once, and installs when the lock is free; it gives up with a
# message when the lock stays held; any other apt failure fails at once. apt-get, dpkg-query
# and sudo are stand-ins on PATH: nothing is installed.
#   install_deps_test.sh SOURCE_DIR
set -euo pipefail
script=$1/tools/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# Every package missing.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# apt-get: fails with the lock held for the first $LOCKED calls, or with $OTHER_ERROR.
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
n=$(cat "$CALLS" 2>/dev/null || echo 0); n=$((n + 1)); echo $n >"$CALLS"
echo "apt-get $*" >>"$LOG"
if [ -n "$OTHER_ERROR" ]; then echo "E: $OTHER_ERROR" >&2; exit 100; fi
if [ "$n" -le "$LOCKED" ]; then
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
    exit 100
fi
exit 0
FAKE
chmod +x "$work/bin/"*

failures=0
# name | calls refused for the lock | other error | wait limit (s) | expected status | stderr must say | apt-get install called
cases=(
    "lock free|0||300|0||yes"
    "lock held for two tries|2||300|0|waiting for it|yes"
    "lock never freed|1000||1|100|still held after 1 seconds|no"
    "another failure|0|Unable to locate package xvfb|300|100|Unable to locate package|no"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name locked other limit want_status want_said want_install <<<"$c"
    rm -f "$work/calls" "$work/log"
    set +e
    out=$(PATH="$work/bin:$PATH" CALLS="$work/calls" LOG="$work/log" LOCKED="$locked" OTHER_ERROR="$other" \
          BBSTRO_APT_WAIT_SECONDS="$limit" BBSTRO_APT_RETRY_SECONDS=0.2 "$script" build 2>&1)
    status=$?
    set -e
    problem=""
    [ "$status" -eq "$want_status" ] || problem+=" status $status, not $want_status;"
    if [ -n "$want_said" ]; then grep -q "$want_said" <<<"$out" || problem+=" does not say '$want_said';"; fi
    waits=$(grep -c "waiting for it" <<<"$out" || true)
    [ "$waits" -le 1 ] || problem+=" says it waits $waits times;"
    [ "$locked" -gt 0 ] || [ "$waits" -eq 0 ] || problem+=" says it waits with no lock held;"
    installed=no
    grep -q "apt-get install" "$work/log" 2>/dev/null && installed=yes
    [ "$installed" = "$want_install" ] || problem+=" apt-get install called: $installed, not $want_install;"
    if [ -n "$problem" ]; then
        echo "FAIL $name:$problem"; echo "$out" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
done
exit $((failures > 0))
