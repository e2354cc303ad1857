#!/usr/bin/env python3
"""package_test.py -- the Debian package as a user gets it.

Builds it with tools/make-deb.sh (what `make deb` runs) and checks: lintian --pedantic
reports no error and no warning; the desktop entries and the metainfo pass their
validators; man --warnings is silent on every page, and every page documents exactly
the options its program has; the package holds exactly the files the README lists; the
icons have their sizes; the screensaver hack links to the program; and the installed
bbstro-record, unpacked from the package, writes the same GIF as the tested build's.
"""
import argparse
import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

SOURCE = RECORD = WORK = None
deb = root = None


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, **kw)


def readme_file_list():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"^### What the package installs\n.*?^```text\n(.*?)^```", text, re.S | re.M)
    assert m, "README.md has no '### What the package installs' list"
    return sorted(line.strip() for line in m.group(1).splitlines() if line.strip())


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def long_options(text):
    return sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", text)))


def setUpModule():
    global deb, root
    out = os.path.join(WORK, "deb")
    r = run(os.path.join(SOURCE, "tools", "make-deb.sh"), out)
    if r.returncode != 0:
        raise RuntimeError("make-deb.sh failed:\n" + r.stdout[-4000:] + r.stderr[-4000:])
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    assert len(debs) == 1, debs
    deb = os.path.join(out, debs[0])
    root = tempfile.mkdtemp(prefix="unpacked.", dir=WORK)
    subprocess.run(["dpkg", "-x", deb, root], check=True)


class Package(unittest.TestCase):
    def test_lintian_pedantic_finds_no_error_or_warning(self):
        changes = deb[: -len(".deb")] + ".changes"
        r = run("lintian", "--pedantic", "-E", "-I", "--tag-display-limit", "0", changes)
        print(r.stdout, end="")
        bad = [line for line in r.stdout.splitlines() if line.startswith(("E:", "W:"))]
        self.assertEqual(bad, [])
        self.assertIn(r.returncode, (0, 1), r.stderr)  # 1 only with tags, which were checked above

    def test_file_list_is_the_readmes(self):
        r = run("dpkg-deb", "--contents", deb)
        self.assertEqual(r.returncode, 0, r.stderr)
        files = []
        for line in r.stdout.splitlines():
            mode, path = line.split()[0], line.split(None, 5)[5]
            if not mode.startswith("d"):
                files.append(path.split(" -> ")[0].lstrip("."))
        self.assertEqual(sorted(files), readme_file_list())

    def test_desktop_entries_and_metainfo_validate(self):
        apps = os.path.join(root, "usr/share/applications")
        entries = [os.path.join(d, f) for d, _, fs in os.walk(apps) for f in fs if f.endswith(".desktop")]
        self.assertTrue(entries)
        for entry in entries:
            r = run("desktop-file-validate", entry)
            # Hints are allowed: a screensaver's entry has no main menu category, by design.
            said = [line for line in (r.stdout + r.stderr).splitlines() if ": hint: " not in line]
            self.assertEqual((r.returncode, said), (0, []), entry)
        meta = os.path.join(root, "usr/share/metainfo/io.github.bbstro.bbstro.metainfo.xml")
        r = run("appstreamcli", "validate", "--no-net", "--pedantic", meta)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_man_pages_are_clean_and_document_the_options_that_exist(self):
        mandir = os.path.join(root, "usr/share/man")
        pages = {f.split(".")[0]: os.path.join(d, f) for d, _, fs in os.walk(mandir) for f in fs}
        programs = sorted(os.listdir(os.path.join(root, "usr/games")))
        self.assertEqual(sorted(pages), programs, "one page for every program")
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
        for name, page in pages.items():
            with self.subTest(page=page):
                r = run("man", "--warnings", "-l", page, env=env)
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertIn(name, r.stdout)
                with gzip.open(page, "rt", encoding="utf-8") as f:
                    source = f.read().replace("\\-", "-")
                program = os.path.join(root, "usr/games", name)
                helped = run(program, "--help")
                self.assertEqual(long_options(source), long_options(helped.stdout))

    def test_icons_have_their_sizes(self):
        for size in (16, 22, 24, 32, 48, 64, 128, 256):
            path = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/io.github.bbstro.bbstro.png" % (size, size))
            self.assertEqual(png_size(path), (size, size))

    def test_screensaver_hack_is_the_program(self):
        hack = os.path.join(root, "usr/libexec/xscreensaver/bbstro-saver")
        self.assertTrue(os.path.islink(hack))
        self.assertEqual(os.readlink(hack), "../../games/bbstro-saver")
        self.assertEqual(os.path.realpath(hack), os.path.realpath(os.path.join(root, "usr/games/bbstro-saver")))

    def test_installed_recorder_writes_the_shows_gif(self):
        mine = os.path.join(WORK, "installed.gif")
        tested = os.path.join(WORK, "tested.gif")
        r = run(os.path.join(root, "usr/games/bbstro-record"), "--start", "60", "--frames", "8", "-o", mine)
        self.assertEqual(r.returncode, 0, r.stderr)
        subprocess.run([RECORD, "--start", "60", "--frames", "8", "-o", tested], check=True)
        with open(mine, "rb") as a, open(tested, "rb") as b:
            self.assertEqual(a.read(), b.read())


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--source", required=True)
    p.add_argument("--record", required=True, help="the tested build's bbstro-record")
    p.add_argument("--work", required=True)
    args, rest = p.parse_known_args()
    SOURCE, RECORD = args.source, args.record
    os.makedirs(args.work, exist_ok=True)
    WORK = tempfile.mkdtemp(prefix="package.", dir=args.work)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
