#!/usr/bin/env bash
# debian13.sh -- this tree on a fresh, minimal Debian 13: a root made with debootstrap
# (--variant=minbase trixie), kept under build/debian13/ between runs and made again when
# missing, the tree copied in, `apt-get install make` as a new user would, then a command in
# it as root. Every mount is made in a mount namespace of its own and undone on the way out,
# whatever the command's end.
#
# Usage: tools/debian13.sh stage  the build, the unit tests, `make run` without a display,
#                                 `make deb`, the package installed and its 1920 frames,
#                                 then the host's own package installed in its place
#        tools/debian13.sh test   the whole `make test` (make test-debian13)
#
# The stage works in a copy of the minimal root made afresh each time; `test` keeps its
# root (build/debian13/test) so that a second run need not install every package again.
# The mirror is the host's own Debian mirror, read from /etc/apt/sources.list.d.
set -euo pipefail

project="$(cd "$(dirname "$0")/.." && pwd)"
cache="$project/build/debian13"
what="${1:-}"
case "$what" in
    stage | test) ;;
    *) echo "usage: $0 stage|test" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "debian13.sh: debootstrap, chroot and mounts need root" >&2; exit 2; }

# The URI of the host's entry for suite $1 (bookworm, bookworm-security) in its apt sources.
host_uri() {
    local suite="$1" f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v suite="$suite" '
            /^[[:space:]]*$/ { if (uri != "" && has && deb) { print uri; exit } uri = ""; has = 0; deb = 0; next }
            /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
            /^URIs:/ { uri = $2 }
            /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) has = 1 }
            END { if (uri != "" && has && deb) print uri }' "$f"
    done | head -n 1
    for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list; do
        [ -f "$f" ] || continue
        sed -nE "s/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+)[[:space:]]+$suite[[:space:]].*/\2/p" "$f"
    done | head -n 1
}
. /etc/os-release
host_codename="${VERSION_CODENAME:-}"
mirror="$(host_uri "$host_codename" | head -n 1)"
security="$(host_uri "$host_codename-security" | head -n 1)"
if [ -z "$mirror" ]; then
    echo "debian13.sh: no Debian mirror for '$host_codename' in /etc/apt/sources.list.d to make the root from" >&2
    exit 1
fi

command -v debootstrap >/dev/null || "$project/tools/install-deps.sh" debian13

# Runs a command in a mount and a PID namespace of its own, so that no mount it makes
# reaches the host, and none outlives it: when its first process ends, however (a failed
# step, a daemon a test left behind), the kernel ends all the others, and with the last of
# them the mounts are gone. The namespace is ended whole when this script is: on INT, TERM
# or HUP by the trap, on SIGKILL by the kernel (unshare dies with this script, its first
# process with unshare).
run_pid=""
in_own_namespace() {
    # The locks stay this script's: a program in the root finds no handle it did not open.
    setpriv --pdeathsig KILL -- unshare --mount --propagation private --pid --fork --kill-child -- "$@" 8>&- 9>&- &
    run_pid=$!
    local status=0
    wait "$run_pid" || status=$?
    run_pid=""
    return "$status"
}
ended() {
    [ -z "$run_pid" ] || kill -KILL "$run_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    echo "debian13.sh: stopped by a signal; nothing of the run is left running or mounted" >&2
    exit "$1"
}
trap 'ended 129' HUP
trap 'ended 130' INT
trap 'ended 143' TERM
mkdir -p "$cache"
# One run at a time in each root; the minimal root is made by one run while others wait.
exec 9>"$cache/$what.lock"
flock -n 9 || { echo "debian13.sh: another run uses $cache/$what (its lock: $cache/$what.lock)" >&2; exit 1; }
exec 8>"$cache/minbase.lock"
flock 8

# The minimal root: made into a directory of its own and renamed when complete, so that
# an interrupted debootstrap is never taken for a root.
minbase="$cache/minbase"
if [ ! -f "$minbase/.complete" ]; then
    rm -rf "$minbase" "$minbase.partial"
    echo "debian13.sh: making a minimal Debian 13 root in $minbase from $mirror ..."
    in_own_namespace debootstrap --variant=minbase --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
        trixie "$minbase.partial" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
        tail -n 20 "$cache/debootstrap.log" >&2
        echo "debian13.sh: debootstrap failed (the whole log: $cache/debootstrap.log)" >&2
        exit 1
    }
    {
        echo "deb $mirror trixie main"
        echo "deb $mirror trixie-updates main"
        [ -z "$security" ] || echo "deb $security trixie-security main"
    } >"$minbase.partial/etc/apt/sources.list"
    touch "$minbase.partial/.complete"
    mv "$minbase.partial" "$minbase"
fi
exec 8>&-

root="$cache/$what"
if [ "$what" = stage ] || [ ! -f "$root/.complete" ]; then
    rm -rf "$root" "$root.partial"
    cp -a "$minbase" "$root.partial"
    mv "$root.partial" "$root"
fi
touch "$root/.complete"

# The tree as it is (what git knows of it, with its changes), not the host's build; a
# repository of its own there, as check-format lists the sources with git.
rm -rf "$root/bbstro"
mkdir -p "$root/bbstro"
(cd "$project" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$root/bbstro" -xf -
git -C "$root/bbstro" init -q
git -C "$root/bbstro" add -A

# What runs in the root. The certificates the host trusts beyond Debian's (a proxy of
# this network's, which npm must pass) are trusted there too, as on a fresh machine of
# this network: the project's own commands stay as a user runs them.
cat >"$root/debian13-run.sh" <<'EOF'
#!/bin/bash
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
cd /bbstro
apt-get -qq update
apt-get -y -qq --no-install-recommends install make ca-certificates >/dev/null
if [ -d /host-certificates ] && [ -n "$(ls /host-certificates)" ]; then
    cp /host-certificates/* /usr/local/share/ca-certificates/
    update-ca-certificates >/dev/null 2>&1
fi
. /etc/os-release
echo "debian13.sh: in $PRETTY_NAME"
case "$1" in
    stage)
        # make run first: it installs the build's packages and ends, with no display,
        # with its one line and status 2.
        set +e
        make run >/tmp/run.log 2>&1
        status=$?
        set -e
        if [ "$status" -ne 2 ]; then
            cat /tmp/run.log
            echo "debian13.sh: make run without a display ended with $status, not 2" >&2
            exit 1
        fi
        echo "debian13.sh: make run without a display: $(grep '^bbstro' /tmp/run.log | tail -n 1)"
        tools/install-deps.sh deb >/tmp/deps.log 2>&1 || { cat /tmp/deps.log; exit 1; }
        cmake --build --preset release -j "$JOBS" \
            --target bbstro-record bbstro_tests bbstro_default_board_tests bbstro_record_tests >/dev/null
        for t in bbstro_tests bbstro_default_board_tests bbstro_record_tests; do
            (cd build/release/tests && "./$t" --gtest_brief=1) || exit 1
        done
        make deb JOBS="$JOBS" >/tmp/deb.log 2>&1 || { cat /tmp/deb.log; exit 1; }
        # A package installed with apt, as a user does, and the default show's 1920 frames
        # from the installed recorder.
        installed() {
            apt-get -y -qq install "$1" >/tmp/install.log 2>&1 || { cat /tmp/install.log; exit 1; }
            sum=$(/usr/games/bbstro-record --frames 1920 --format raw --output - | sha256sum | cut -d' ' -f1)
            case "$sum" in
                9cc823c5*) echo "debian13.sh: $2 installed; its 1920 frames are the default show's ($sum)" ;;
                *) echo "debian13.sh: $2, installed: its 1920 frames have sha256 $sum, not the default show's" >&2
                   exit 1 ;;
            esac
        }
        deb=$(ls build/deb/bbstro_*.deb)
        installed "./$deb" "$deb, built here,"
        # The host's package (built on Debian 12) installs here too, in place of this one,
        # where this release has every library it was linked with. One linked with a library
        # whose soname this release no longer has (Debian 12's FFmpeg, libavcodec59: 13 has
        # libavcodec61) cannot be installed by apt here; that is said, by name, and the
        # package built here is the one for this release.
        for host_deb in /host-package/bbstro_*.deb; do
            [ -f "$host_deb" ] || continue
            missing=""
            while read -r choices; do
                found=""
                IFS='|' read -ra alternatives <<<"$choices"
                for a in "${alternatives[@]}"; do
                    name=$(echo "$a" | sed 's/(.*//; s/:any//' | tr -d ' ')
                    # apt's own answer: a package of this release, or one that provides it
                    # (libpng16-16 is libpng16-16t64's since the 64-bit time transition).
                    if apt-get -s -qq install "$name" >/dev/null 2>&1; then found=1; fi
                done
                [ -n "$found" ] || missing="$missing $(echo "$choices" | tr -d ' ')"
            done < <(dpkg-deb -f "$host_deb" Depends | tr ',' '\n')
            if [ -n "$missing" ]; then
                echo "debian13.sh: the package built on $(cat /host-package/release) is not installable here:" \
                     "this release has no$missing (build the package on this release: make deb)"
                continue
            fi
            apt-get -y -qq remove bbstro >/dev/null 2>&1
            installed "$host_deb" "the package built on $(cat /host-package/release)"
        done
        ;;
    test)
        make test JOBS="$JOBS"
        ;;
esac
EOF
chmod 755 "$root/debian13-run.sh"
# The stage also installs the host's own package: the newest of make test's (the package
# test's) and make deb's, made with `make deb` when there is neither. Only the host's
# architecture: build/deb keeps the packages `make deb ARCH=...` made for others.
rm -rf "$root/host-package"
if [ "$what" = stage ]; then
    host_arch=$(dpkg --print-architecture)
    host_deb=$(ls -t "$project"/build/release/tests/package/deb/bbstro_*_"$host_arch".deb \
        "$project"/build/deb/bbstro_*_"$host_arch".deb 2>/dev/null | head -n 1) || true
    if [ -z "$host_deb" ]; then
        echo "debian13.sh: making the host's package (make deb) to install it there too ..."
        make -C "$project" --no-print-directory deb JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}" \
            >"$cache/host-deb.log" 2>&1 9>&- || { cat "$cache/host-deb.log" >&2; exit 1; }
        host_deb=$(ls "$project"/build/deb/bbstro_*_"$host_arch".deb)
    fi
    mkdir -p "$root/host-package"
    cp "$host_deb" "$root/host-package/"
    echo "$PRETTY_NAME" >"$root/host-package/release"
fi
rm -rf "$root/host-certificates"
mkdir -p "$root/host-certificates"
cp /usr/local/share/ca-certificates/*.crt "$root/host-certificates/" 2>/dev/null || true

# The root's mounts, made and undone in its namespace; the trap undoes them the normal way.
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
export root what jobs
in_own_namespace bash -c '
    set -eu
    mounted=()
    undo() { local i; for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done; }
    trap undo EXIT
    # The root a mount point of its own, as on a machine: there unshare can make the
    # mounts of a namespace private, as the board look-up of the package test does.
    mount --bind "$root" "$root"; mounted+=("$root")
    mount -t proc proc "$root/proc"; mounted+=("$root/proc")
    mount --rbind /sys "$root/sys"; mounted+=("$root/sys")
    mount --rbind /dev "$root/dev"; mounted+=("$root/dev")
    mount -t tmpfs tmpfs "$root/tmp"; mounted+=("$root/tmp")
    mount -t tmpfs tmpfs "$root/run"; mounted+=("$root/run")
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LANG=C.UTF-8 TERM="${TERM:-xterm}" CI="${CI:-}" JOBS="$jobs" \
        ${NODE_EXTRA_CA_CERTS:+NODE_EXTRA_CA_CERTS=$NODE_EXTRA_CA_CERTS} \
        chroot "$root" /debian13-run.sh "$what"
'
