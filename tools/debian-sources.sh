# debian-sources.sh -- sourced by the deps scripts: Debian's source packages fetched and
# shellcheck shell=bash
# unpacked in a private work directory. The machine needs no deb-src entries: a temporary
# source list is made from the system's own apt sources, with apt's state and cache in the
# work directory, which is removed at the end, so the system's apt configuration is
# neither read for state nor changed.

# The source packages the Windows and web libraries are built from, pinned per Debian
# release (read from /etc/os-release): SDL2_SOURCE, GIFLIB_SOURCE, LIBPNG_SOURCE, ZLIB_SOURCE,
# LIBWEBP_SOURCE as name=version (a bare name: the newest version the sources offer). On a
# release that is neither 12 nor 13 it says so, and the newest versions
# its sources offer are taken (debian_sources_resolve). $1: the calling script's name.
debian_source_pins() {
    local id version_id pretty
    id="$(. /etc/os-release && echo "${ID:-}")"
    version_id="$(. /etc/os-release && echo "${VERSION_ID:-}")"
    pretty="$(. /etc/os-release && echo "${PRETTY_NAME:-this system}")"
    case "$id:$version_id" in
        debian:12)
            SDL2_SOURCE="libsdl2=2.26.5+dfsg-1"
            GIFLIB_SOURCE="giflib=5.2.1-2.5+deb12u1"
            LIBPNG_SOURCE="libpng1.6=1.6.39-2+deb12u5"
            # zlib1g is 1.2.13.dfsg-1+deb12u1, whose one change is to minizip: the same deflate.
            ZLIB_SOURCE="zlib=1:1.2.13.dfsg-1"
            LIBWEBP_SOURCE="libwebp=1.2.4-0.2+deb12u1" ;;
        debian:13)
            SDL2_SOURCE="libsdl2=2.32.4+dfsg-1"
            GIFLIB_SOURCE="giflib=5.2.2-1+deb13u1"
            LIBPNG_SOURCE="libpng1.6=1.6.48-1+deb13u6"
            ZLIB_SOURCE="zlib"
            LIBWEBP_SOURCE="libwebp=1.5.0-0.1" ;;
        *)
            echo "$1: $pretty is neither Debian 12 nor 13, whose source versions are pinned:" \
                 "building the newest versions its sources offer" >&2
            SDL2_SOURCE="libsdl2"
            GIFLIB_SOURCE="giflib"
            LIBPNG_SOURCE="libpng1.6"
            ZLIB_SOURCE="zlib"
            LIBWEBP_SOURCE="libwebp" ;;
    esac
}

# Gives each named variable holding a bare source package name (no pin) the newest
# version the sources offer, as name=version; starts the sources first when one is bare.
# $1: the calling script's name; the rest: the variables' names.
debian_sources_resolve() {
    local script="$1" var name version
    shift
    for var in "$@"; do
        name="${!var}"
        [ "${name#*=}" = "$name" ] || continue
        [ -n "${work:-}" ] || debian_sources_start "$script" "to know the versions to build"
        version="$("${apt_cache[@]}" showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' |
                   sort -V | tail -n 1)"
        if [ -z "$version" ]; then
            echo "$script: the system's sources offer no source package $name" >&2
            exit 1
        fi
        printf -v "$var" '%s=%s' "$name" "$version"
    done
}

# Makes $work (removed on exit), the deb-src list in it with apt's lists updated, $apt
# (apt-get with that list, state and cache) and $work/src. $1: the calling script's name
# for errors; $2: what the sources are needed for.
debian_sources_start() {
    [ -z "${work:-}" ] || return 0  # started already (debian_sources_resolve)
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
    apt_cache=(apt-cache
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

# Fetches source package $1 (name=version) into $work/src and unpacks it when `apt-get
# source`, which asks one site only, could not: each of its files from every site and pool
# folder that lists the version, taken only with the SHA256 of apt's verified index. A
# mirror may lack a file that another site (the security archive) has, or lack the .dsc
# alone: the .dsc is then written from the index's own record of it, which names the same
# files and sums. Returns non-zero when a file cannot be had with its sum anywhere.
debian_source_fetch_from_index() {
    local name="${1%%=*}" version="${1#*=}" record sites dirs sum size file site dir got
    record="$("${apt_cache[@]}" showsrc "$name" 2>/dev/null |
              awk -v v="$version" 'BEGIN { RS = ""; ORS = "\n\n" } index("\n" $0 "\n", "\nVersion: " v "\n") { print; exit }')"
    [ -n "$record" ] || return 1
    dirs="$("${apt_cache[@]}" showsrc "$name" 2>/dev/null |
            awk -v v="$version" 'BEGIN { RS = "" } index("\n" $0 "\n", "\nVersion: " v "\n") { if (match($0, /(^|\n)Directory: [^\n]*/)) { d = substr($0, RSTART, RLENGTH); sub(/^\n?Directory: /, "", d); print d } }' |
            sort -u)"
    sites="$(sed -nE 's/^deb-src[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/p' "$work/apt/sources.list"
             sed -nE 's/^URIs:[[:space:]]*//p' "$work/apt/sources.list.d"/*.sources 2>/dev/null | tr ' ' '\n')"
    mkdir -p "$work/fetch"
    while read -r sum size file; do
        [ -n "$file" ] || continue
        got=""
        for site in $sites; do
            for dir in $dirs; do
                if /usr/lib/apt/apt-helper -qq download-file "${site%/}/$dir/$file" "$work/fetch/$file" "SHA256:$sum" \
                    >/dev/null 2>&1; then
                    got=1
                    break 2
                fi
            done
        done
        case "$file" in
            *.dsc) [ -n "$got" ] || rm -f "$work/fetch/$file" ;;
            *) [ -n "$got" ] || { echo "  $file: at no site with its sum (sites: $(echo $sites), folders: $(echo $dirs))" >&2; return 1; } ;;
        esac
    done < <(printf '%s\n' "$record" | awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $1, $2, $3 }')
    local dsc
    dsc="$work/fetch/${name}_${version#*:}.dsc"
    if [ ! -f "$dsc" ]; then
        echo "  ${dsc##*/} is at no site: written from apt's index record of it" >&2
        printf '%s\n' "$record" | awk '
            /^Package:/ { sub(/^Package:/, "Source:") }
            /^(Directory|Priority|Section|Package-List):/ { skip = 1; next }
            /^[^ ]/ { skip = 0 }
            skip { next }
            /^ / && $NF ~ /\.dsc$/ { next }
            NF { print }' >"$dsc"
    fi
    (cd "$work/src" && dpkg-source -x "$dsc" >>"$work/apt/source.log" 2>&1)
}

# Fetches and unpacks each source package (name=version) into $work/src; a version the
# sources do not offer ends the script with the ones they do. $1: the calling script's name.
debian_sources_fetch() {
    local script="$1" package name
    shift
    for package in "$@"; do
        if ! (cd "$work/src" && "${apt[@]}" source "$package" >"$work/apt/source.log" 2>&1) &&
            ! debian_source_fetch_from_index "$package"; then
            cat "$work/apt/source.log" >&2
            name="${package%%=*}"
            echo "$script: Debian's source package $package cannot be had." >&2
            echo "  Versions the system's sources offer:" \
                 "$("${apt_cache[@]}" showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | tr '\n' ' ')" >&2
            echo "  Change this release's pinned version in debian_source_pins (tools/debian-sources.sh)" \
                 "to one of them." >&2
            exit 1
        fi
    done
}

# The unpacked source tree of package $1 (its name without the version).
debian_source_dir() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1; }
