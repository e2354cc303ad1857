# debian-sources.sh -- sourced by the deps scripts: Debian's source packages fetched and
# shellcheck shell=bash
# unpacked in a private work directory. The machine needs no deb-src entries: a temporary
# source list is made from the system's own apt sources, with apt's state and cache in the
# work directory, which is removed at the end, so the system's apt configuration is
# neither read for state nor changed.

# Makes $work (removed on exit), the deb-src list in it with apt's lists updated, $apt
# (apt-get with that list, state and cache) and $work/src. $1: the calling script's name
# for errors; $2: what the sources are needed for.
debian_sources_start() {
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    trap 'exit 130' INT TERM HUP  # through the EXIT trap: nothing is left in /tmp
    chmod 755 "$work"             # apt's download user reads and writes here as well

    mkdir -p "$work/apt/sources.list.d" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
    : >"$work/apt/sources.list"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$work/apt/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$work/apt/sources.list"
    done
    chmod -R a+rwX "$work/apt"
    apt=(apt-get -qq
         -o "Dir::Etc::SourceList=$work/apt/sources.list"
         -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
         -o "Dir::State::Lists=$work/apt/lists"
         -o "Dir::Cache=$work/apt/cache")
    if ! "${apt[@]}" update; then
        echo "$1: apt-get update of the temporary deb-src list failed: Debian's source packages are needed $2" >&2
        exit 1
    fi
    mkdir -p "$work/src"
}

# Fetches and unpacks each source package (name=version) into $work/src; a version the
# sources do not offer ends the script with the ones they do. $1: the calling script's name.
debian_sources_fetch() {
    local script="$1" package name
    shift
    for package in "$@"; do
        if ! (cd "$work/src" && "${apt[@]}" source "$package" >"$work/apt/source.log" 2>&1); then
            cat "$work/apt/source.log" >&2
            name="${package%%=*}"
            echo "$script: Debian's source package $package cannot be had." >&2
            echo "  Versions the system's sources offer:" \
                 "$(apt-cache -o "Dir::Etc::SourceList=$work/apt/sources.list" \
                              -o "Dir::Etc::SourceParts=$work/apt/sources.list.d" \
                              -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" \
                              showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | tr '\n' ' ')" >&2
            echo "  Change the pinned version in tools/build-windows-deps.sh to one of them." >&2
            exit 1
        fi
    done
}

# The unpacked source tree of package $1 (its name without the version).
debian_source_dir() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1; }
