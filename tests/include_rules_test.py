#!/usr/bin/env python3
"""include_rules_test.py -- the sources keep HACKING's rules of what may include what.

The core (src/driver, src/tables, src/render, src/text) includes of the platform only
platform.h, and no <filesystem>: it knows nothing of files. A backend includes its own
folder, platform.h, common/, os/, start/ and the core; sdl/ only from window/, saver/ and
scr/; never another backend. common/, os/, sdl/ and start/ include no backend.

Usage: include_rules_test.py SOURCE_DIR   (the tree's src/)
"""
import pathlib
import re
import sys

CORE = {"driver", "tables", "render", "text"}
BACKENDS = {"window", "saver", "scr", "record", "term", "web", "null"}
SHARED = {"common", "os", "sdl", "start"}
SDL_USERS = {"window", "saver", "scr"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def fault_of(folder, platform_room, quoted, name):
    """What is wrong with `#include name` in a file of `folder` (for src/platform, the room
    it is in), or None."""
    room = name.split("/")[1] if quoted and name.startswith("platform/") and name.count("/") > 1 else None
    if folder in CORE:
        if quoted and name.startswith("platform/") and name != "platform/platform.h":
            return "the core includes platform.h and nothing below it"
        if not quoted and name == "filesystem":
            return "the core knows nothing of files (<filesystem>)"
        return None
    if folder != "platform" or room is None or room == platform_room:
        return None
    if platform_room in SHARED and room in BACKENDS:
        return f"{platform_room}/ includes no backend"
    if platform_room in BACKENDS:
        if room in BACKENDS:
            return "no backend includes another backend's folder"
        if room == "sdl" and platform_room not in SDL_USERS:
            return "sdl/ is for window/, saver/ and scr/ only"
    return None


def faults_in(src):
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        parts = path.relative_to(src).parts
        folder = parts[0] if len(parts) > 1 else ""
        room = parts[1] if folder == "platform" and len(parts) > 2 else ""
        text = path.read_text(encoding="utf-8")
        for m in INCLUDE.finditer(text):
            fault = fault_of(folder, room, m.group(1) == '"', m.group(2))
            if fault:
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f"{path}:{line}: {m.group(0).strip()}: {fault}")
    return faults


def self_check():
    # [folder, room, quoted, include, allowed]: the rules themselves, so that a check that
    # lets everything through cannot pass unseen.
    cases = [
        ("driver", "", True, "platform/platform.h", True),
        ("driver", "", True, "platform/os/files.h", False),
        ("text", "", False, "filesystem", False),
        ("text", "", True, "text/cp437.h", True),
        ("platform", "term", True, "platform/term/line_flow.h", True),
        ("platform", "term", True, "platform/start/board_start.h", True),
        ("platform", "term", True, "platform/record/writers.h", False),
        ("platform", "record", True, "platform/sdl/present.h", False),
        ("platform", "scr", True, "platform/sdl/present.h", True),
        ("platform", "common", True, "platform/term/cell_text.h", False),
        ("platform", "start", True, "platform/os/files.h", True),
        ("platform", "start", True, "platform/window/keys.h", False),
    ]
    wrong = [c for c in cases if (fault_of(*c[:4]) is None) != c[4]]
    for c in wrong:
        print(f"include_rules_test.py: the rule is wrong for {c}", file=sys.stderr)
    return not wrong


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1])
    if not (src / "platform" / "platform.h").is_file():
        print(f"include_rules_test.py: {src} is no source tree (no platform/platform.h)", file=sys.stderr)
        return 2
    faults = faults_in(src)
    for f in faults:
        print(f, file=sys.stderr)
    return 0 if self_check() and not faults else 1


if __name__ == "__main__":
    sys.exit(main())
