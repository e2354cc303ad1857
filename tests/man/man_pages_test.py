#!/usr/bin/env python3
"""man_pages_test.py -- the man pages as man shows them, from the build's configured pages.

Every option a page describes under OPTIONS starts a paragraph of its own in the rendered
text (a missing .TP runs it into the one before, which man --warnings does not see);
man --warnings is silent; every program's page points to board.toml(5); and board.toml(5)
names every key a board file has (those bbstro-record --print-board writes).
"""
import argparse
import os
import re
import subprocess
import sys
import unittest

MAN_DIR = RECORD = None
PROGRAM_PAGES = ("bbstro.6", "bbstro-record.1", "bbstro-saver.6", "bbstro-term.1")


def render(page):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    r = subprocess.run(["man", "--warnings", "-l", os.path.join(MAN_DIR, page)], capture_output=True, text=True,
                       env=env, timeout=60)
    return r


def option_tags(page):
    """The options the page's OPTIONS section tags: the first --name of each line that
    opens with an option in bold."""
    with open(os.path.join(MAN_DIR, page), encoding="utf-8") as f:
        source = f.read()
    options = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", source, re.S | re.M).group(1)
    tags = []
    for line in options.splitlines():
        m = re.match(r"^\.B[IR]? (?:\\-\w\" , \" )?(\\-\\-[\w\\-]+)", line)
        if m:
            tags.append(m.group(1).replace("\\-", "-"))
    return tags


class ManPages(unittest.TestCase):
    def test_every_option_starts_its_own_paragraph(self):
        for page in PROGRAM_PAGES:
            if not os.path.exists(os.path.join(MAN_DIR, page)):
                continue  # bbstro-saver and bbstro-term are not built everywhere
            with self.subTest(page=page):
                r = render(page)
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                tags = option_tags(page)
                self.assertTrue(tags)
                for tag in tags:
                    self.assertTrue(re.search(r"(?m)^ {7}(-\w, )?%s\b" % re.escape(tag), r.stdout),
                                    "%s: %s does not start a paragraph of its own" % (page, tag))
                self.assertIn("board.toml(5)", r.stdout)

    def test_the_board_files_page_names_every_key(self):
        r = render("board.toml.5")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        printed = subprocess.run([RECORD, "--print-board"], capture_output=True, text=True, timeout=60,
                                 env=dict(os.environ, XDG_CONFIG_HOME="/nonexistent")).stdout
        keys, table = [], ""  # "table.key" for a key under a [table] line
        for line in printed.splitlines():
            header = re.match(r"\[([a-z0-9_]+)\]$", line)
            table = header.group(1) + "." if header else table
            key = re.match(r"([a-z][a-z0-9_.]*) = ", line)
            if key:
                keys.append(table + key.group(1))
        self.assertGreater(len(keys), 20)
        text = r.stdout.replace("\u2010", "-")
        for key in keys:
            with self.subTest(key=key):
                # Named in full, or in a range ("distro_1 .. distro_4") that covers it.
                stem, _, number = key.rpartition("_")
                ranged = re.search(r"%s_(\d+) \.\. %s_(\d+)" % (re.escape(stem), re.escape(stem)), text)
                covered = ranged and number.isdigit() and int(ranged.group(1)) <= int(number) <= int(ranged.group(2))
                self.assertTrue(re.search(r"(?<![\w.])%s(?![\w])" % re.escape(key), text) or covered,
                                "board.toml(5) does not name " + key)
        for section in ("KEYS", "RULES", "LOOK-UP ORDER", "EXIT STATUS", "EXAMPLE"):
            self.assertRegex(text, r"(?m)^%s$" % section)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--man-dir", required=True)
    parser.add_argument("--record", required=True)
    args, rest = parser.parse_known_args()
    MAN_DIR, RECORD = args.man_dir, args.record
    result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
