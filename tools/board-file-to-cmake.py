#!/usr/bin/env python3
"""board-file-to-cmake.py -- a board file's values into a source tree's board.cmake.

Usage: tools/board-file-to-cmake.py BOARD_FILE TREE

For `make deb BOARD=board.toml`: the package's board built in is the board file read over
the tree's own board.cmake, as a program reads it over the board it was built with. Each
key the file gives replaces its board_setting line in TREE/board.cmake (or is added); the
others stay. The keys and their settings are the programs' own (src/text/board_layout.h).
The values are then checked by the build, as every board.cmake is; here only what a
board.cmake cannot say is refused: an unknown key, a value of the wrong kind, a ";" in a
name of a list. Exit status 0, or 2 with the file's name and the rule.
"""
import os
import re
import sys
import tomllib


def fail(board, why):
    sys.exit("make deb: %s: %s (bbstro-record --check-board %s names each fault)" % (board, why, board))


def settings_of(tree):
    """key -> (setting, names in its list; 0 for one text), from the programs' table."""
    with open(os.path.join(tree, "src", "text", "board_layout.h"), encoding="utf-8") as f:
        layout = f.read()
    found = re.findall(r'\{"(BBSTRO_\w+)",\s*"([\w.]+)",\s*"\w+",\s*SettingKind::\w+,\s*(\d+)', layout)
    if len(found) < 20:
        sys.exit("board-file-to-cmake.py: the table of settings was not found in src/text/board_layout.h")
    return {key: (name, int(names)) for name, key, names in found}


def text_of(board, data):
    if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        encoding = "utf-16"  # with its byte order mark, as PowerShell writes
    elif data[:3] == b"\xef\xbb\xbf":
        encoding = "utf-8-sig"
    else:
        encoding = "utf-8"
    try:
        return data.decode(encoding)
    except UnicodeDecodeError:
        fail(board, "not UTF-8 text: a board file is written in UTF-8")


def cmake_string(value):
    # Read literally by board.cmake: only CMake's own quoting is undone.
    return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"').replace("$", "\\$")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: board-file-to-cmake.py BOARD_FILE TREE")
    board, tree = sys.argv[1], sys.argv[2]
    try:
        with open(board, "rb") as f:
            data = f.read()
    except OSError as e:
        fail(board, "cannot be read: " + (e.strerror or str(e)))
    try:
        values = tomllib.loads(text_of(board, data))
    except tomllib.TOMLDecodeError as e:
        fail(board, "not valid TOML: " + str(e))
    settings = settings_of(tree)
    lines = {}
    given = []

    def read(table, prefix):
        for key, value in table.items():
            full = prefix + key
            if full not in settings and isinstance(value, dict):
                read(value, full + ".")
                continue
            if full not in settings:
                fail(board, "%s: there is no such key" % full)
            name, names = settings[full]
            if names:
                if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
                    fail(board, '%s: a list of %d names in [ ] is needed (like ["A", "B"])' % (full, names))
                if any(";" in v for v in value):
                    fail(board, '%s: a name with ";" cannot be built in (board.cmake separates names by ";")' % full)
                value = ";".join(value)
            elif not isinstance(value, str):
                fail(board, "%s: a text in double quotes is needed" % full)
            lines[name] = "board_setting(%s %s)\n" % (name, cmake_string(value))
            given.append(name)

    read(values, "")
    path = os.path.join(tree, "board.cmake")
    with open(path, encoding="utf-8") as f:
        kept = [line for line in f
                if not any(re.match(r"\s*board_setting\(\s*%s[\s)]" % n, line) for n in given)]
    with open(path, "w", encoding="utf-8") as f:
        f.writelines(kept)
        if given:
            f.write("\n# From %s:\n" % os.path.basename(board))
            f.writelines(lines[name] for name in given)


if __name__ == "__main__":
    main()
