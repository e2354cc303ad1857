#!/usr/bin/env bash
# copy_sources_test.sh -- tools/copy-sources.sh (how make-deb.sh copies the tree) with a build
# folder of another name inside the tree (cmake -B out) and the copy's destination inside
# that: the copy ends, and holds the sources alone -- in a git checkout what git tracks, as
# edited on disk; elsewhere the tree without any build folder, .git or node_modules.
#   copy_sources_test.sh SOURCE_DIR
set -euo pipefail
script=$1/tools/copy-sources.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A small project: sources, a CMake build folder named out/ with output of its own, another
# named elsewhere, node_modules, an untracked and a deleted file.
tree=$work/tree
mkdir -p "$tree/src/platform" "$tree/out/tests" "$tree/tests/web/node_modules/x" "$tree/bin-x86"
echo 'int main() {}' >"$tree/src/main.cpp"
echo 'edited on disk' >"$tree/src/platform/edited.cpp"
echo 'gone' >"$tree/deleted.txt"
echo 'project(x)' >"$tree/CMakeLists.txt"
ln -s src/main.cpp "$tree/link.cpp"
git -C "$tree" init -q
git -C "$tree" add -A
git -C "$tree" -c user.name=t -c user.email=t@t commit -qm sources
echo 'changed after the commit' >"$tree/src/platform/edited.cpp"
rm "$tree/deleted.txt"
echo 'not tracked' >"$tree/untracked.txt"
touch "$tree/out/CMakeCache.txt" "$tree/bin-x86/CMakeCache.txt"
head -c 1000000 /dev/zero >"$tree/out/tests/big.bin"
echo '{}' >"$tree/tests/web/node_modules/x/package.json"

listing() { (cd "$1" && find . -mindepth 1 ! -type d | sort | tr '\n' ' '); }

# name | source | destination (inside the tree's out/) | expected files
check() {
    local name=$1 source=$2 dest=$3 expected=$4 status=0
    timeout 60 "$script" "$source" "$dest" || status=$?
    if [ "$status" -ne 0 ]; then
        fail "$name: status $status (124: it did not end)"
        return
    fi
    local got
    got=$(listing "$dest")
    [ "$got" = "$expected" ] || fail "$name: copied [$got], expected [$expected]"
    [ "$(cat "$dest/src/platform/edited.cpp")" = 'changed after the commit' ] || fail "$name: not the file on disk"
    [ -L "$dest/link.cpp" ] || fail "$name: a link is copied as a link"
}

check "a git checkout" "$tree" "$tree/out/deb/bbstro-1.0" \
    "./CMakeLists.txt ./link.cpp ./src/main.cpp ./src/platform/edited.cpp "

# The same tree unpacked from a tarball: no git to ask.
rm -rf "$tree/.git" "$tree/out/deb"
check "a tree without git" "$tree" "$tree/out/deb/bbstro-1.0" \
    "./CMakeLists.txt ./link.cpp ./src/main.cpp ./src/platform/edited.cpp ./untracked.txt "
# The destination itself in the tree, outside any build folder.
rm -rf "$tree/out/deb"
check "a destination beside the sources" "$tree" "$tree/package" \
    "./CMakeLists.txt ./link.cpp ./src/main.cpp ./src/platform/edited.cpp ./untracked.txt "

# A destination that holds something already is refused: nothing is mixed in.
status=0
msg=$("$script" "$tree" "$tree/src" 2>&1) || status=$?
[ "$status" -eq 2 ] && [[ "$msg" == *"is not empty"* ]] || fail "a destination in use: status $status, said: $msg"

if [ "$failures" -ne 0 ]; then
    echo "copy_sources_test.sh: $failures failure(s)" >&2
    exit 1
fi
echo "copy_sources_test.sh: every case passed"
