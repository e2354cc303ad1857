#!/usr/bin/env python3
"""package_test.py -- the Debian package as a user gets it.

Builds it with tools/make-deb.sh (what `make deb` runs) and checks: lintian --pedantic
reports no error and no warning; the desktop entries and the metainfo pass their
validators; man --warnings is silent on every page, and every page documents exactly
the options its program has; the package holds exactly the files the README lists; the
icons have their sizes; the screensaver hack links to the program; the installed
bbstro-record, unpacked from the package, writes the same GIF as the tested build's; the
installed programs read the machine's board file, /etc/bbstro/board.toml, and a user's own
wins over it; only the package just built is left in the output folder; and a package of
another board (a copy of the tree with another name in board.cmake and a board file's
values over it, built with `make deb BOARD=FILE`; a bad board file refused by name) sorts after
the stock one and installs over it in a dpkg root and database of the test's own: dpkg
records the new version, the root holds the new package's files and nothing else, its
bbstro-record has the other name, and a purge leaves the root empty.
"""
import argparse
import gzip
import hashlib
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import threading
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


def build_package(out, *options):
    """Runs tools/make-deb.sh into `out`: the one package it leaves there, and a root it is
    unpacked in."""
    r = run(os.path.join(SOURCE, "tools", "make-deb.sh"), *options, out)
    if r.returncode != 0:
        raise RuntimeError("make-deb.sh %s failed:\n%s%s" % (" ".join(options), r.stdout[-4000:], r.stderr[-4000:]))
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    assert len(debs) == 1, "%s holds more than the package just built: %r" % (out, debs)
    built = os.path.join(out, debs[0])
    unpacked = tempfile.mkdtemp(prefix="unpacked.", dir=WORK)
    subprocess.run(["dpkg", "-x", built, unpacked], check=True)
    return built, unpacked


def check_lintian_pedantic(test, built):
    """lintian --pedantic on the package's .changes finds no error and no warning."""
    changes = built[: -len(".deb")] + ".changes"
    r = run("lintian", "--pedantic", "-E", "-I", "--tag-display-limit", "0", changes)
    print(r.stdout, end="")
    bad = [line for line in r.stdout.splitlines() if line.startswith(("E:", "W:"))]
    test.assertEqual(bad, [])
    test.assertIn(r.returncode, (0, 1), r.stderr)  # 1 only with tags, which were checked above


def packaged_files(test, built):
    """The package's files (not its folders) as paths from /, a link by its own name, sorted."""
    r = run("dpkg-deb", "--contents", built)
    test.assertEqual(r.returncode, 0, r.stderr)
    files = []
    for line in r.stdout.splitlines():
        mode, path = line.split()[0], line.split(None, 5)[5]
        if not mode.startswith("d"):
            files.append(path.split(" -> ")[0].lstrip("."))
    return sorted(files)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def long_options(text):
    return sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", text)))


def setUpModule():
    global deb, root
    # The other board's package is built meanwhile (AnotherBoard): two builds side by side
    # take less time than one after the other.
    other_board.start()
    out = os.path.join(WORK, "deb")
    os.makedirs(out)
    open(os.path.join(out, "bbstro_0.9_amd64.deb"), "w").close()  # an earlier build's, to be gone
    deb, root = build_package(out)


class Package(unittest.TestCase):
    def test_lintian_pedantic_finds_no_error_or_warning(self):
        check_lintian_pedantic(self, deb)

    def test_file_list_is_the_readmes(self):
        self.assertEqual(packaged_files(self, deb), readme_file_list())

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
        pages = {f.split(".")[0]: os.path.join(d, f) for d, _, fs in os.walk(mandir) for f in fs
                 if not d.endswith("man5")}
        programs = sorted(os.listdir(os.path.join(root, "usr/games")))
        self.assertEqual(sorted(pages), programs, "one page for every program")
        # The board file's own page, which the programs' pages point to.
        board_page = os.path.join(mandir, "man5", "board.toml.5.gz")
        r = run("man", "--warnings", "-l", board_page, env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        for key in ("name", "farewell_name", "page_a.line_4", "mail", "node", "dial_1", "dial_2", "world_hq",
                    "polish_hq_1", "distro_4", "more_2", "page_b.line_15", "farewell_4", "author", "group"):
            # A key heads a paragraph of its own or shares one (distro_1 .. distro_4, more_1, more_2).
            self.assertRegex(r.stdout, r"(?m)^ {0,7}(?:[a-z][^\n]*)?\b(%s)\b" % re.escape(key),
                             "board.toml(5) has no key " + key)
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
        for name, page in pages.items():
            with self.subTest(page=page):
                r = run("man", "--warnings", "-l", page, env=env)
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertIn(name, r.stdout)
                self.assertIn("board.toml(5)", r.stdout, "the page does not point to the board file's")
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

    def test_installed_programs_read_the_machines_board_and_a_users_own_wins(self):
        # /etc/bbstro is this machine's: the test's file is put there in a mount namespace
        # of its own (a bind mount no other process sees), never into the real folder.
        machine = os.path.join(WORK, "etc-bbstro")
        os.makedirs(machine)
        with open(os.path.join(machine, "board.toml"), "w", encoding="utf-8") as f:
            f.write('name = "THE MACHINE"\n')
        user = os.path.join(WORK, "user-config")
        os.makedirs(os.path.join(user, "bbstro"))
        with open(os.path.join(user, "bbstro", "board.toml"), "w", encoding="utf-8") as f:
            f.write('name = "THE USER"\n')
        made = not os.path.exists("/etc/bbstro")
        # In a chroot whose root is not a mount point, unshare cannot make the namespace's
        # mounts private (the root's propagation cannot be changed), and a bind mount there
        # could reach the host's namespace; so there, where this machine has no /etc/bbstro,
        # the test's file goes into one the test makes and removes.
        private = run("unshare", "--mount", "--propagation", "private", "true").returncode == 0
        if not private and not made:
            self.skipTest("/etc/bbstro is this machine's and no private mount namespace can be had here "
                          "(the root is not a mount point): the machine's board is not replaced")
        if made:
            os.mkdir("/etc/bbstro")  # an empty mount point: a program finds no board in it
        try:
            if not private:
                shutil.copy(os.path.join(machine, "board.toml"), "/etc/bbstro/board.toml")
            program = os.path.join(root, "usr/games/bbstro-record")
            for config, name in ((None, "THE MACHINE"), (user, "THE USER")):
                env = {k: v for k, v in os.environ.items() if k not in ("XDG_CONFIG_HOME",)}
                env["HOME"] = WORK  # no ~/.config/bbstro here
                if config:
                    env["XDG_CONFIG_HOME"] = config
                if private:
                    r = run("unshare", "--mount", "--propagation", "private", "sh", "-c",
                            'mount --bind "$0" /etc/bbstro && exec "$1" --print-board', machine, program, env=env)
                else:
                    r = run(program, "--print-board", env=env)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn('\nname = "%s"\n' % name, r.stdout)
        finally:
            if made:
                shutil.rmtree("/etc/bbstro", ignore_errors=True)


def tree_of(top):
    """Every path under top, with its type, mode and content (a link's target, a file's bytes)."""
    found = {}
    for d, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(d, name)
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                what = "-> " + os.readlink(path)
            elif stat.S_ISDIR(st.st_mode):
                what = "dir"
            else:
                with open(path, "rb") as f:
                    what = hashlib.sha256(f.read()).hexdigest()
            found["/" + os.path.relpath(path, top)] = (stat.S_IMODE(st.st_mode), what)
    return found


def board_built_in(program):
    # A board file of no keys: the board built in, whatever /etc/bbstro or the user's folder holds.
    # (An empty one is refused, since a shell's > to the file in effect leaves it so.)
    empty = os.path.join(WORK, "no-keys-board.toml")
    with open(empty, "w") as f:
        f.write("# no keys: the board built in\n")
    r = run(program, "--board", empty, "--print-board")
    assert r.returncode == 0, r.stderr
    return r.stdout


def board_name(program):
    m = re.search(r'^name = "(.*)"$', board_built_in(program), re.M)
    assert m, "no name printed"
    return m.group(1)


# The board file a sysop's package is built with (make deb BOARD=...), over the tree's
# board.cmake: a line of a table and a list of names, quoted as a board file quotes.
OTHER_BOARD_FILE = ('# the package\'s own\nworld_hq = ["NULL", "V\\\\O"]\n'
                    '[page_b]\nline_15 = "FROM \\"THE\\" FILE $HOME"\n')


class OtherBoard:
    """A sysop's package: a copy of the tree with another board name, built with `make deb`
    in a thread of its own, started with the module's stock package."""

    def start(self):
        self.error = None
        self.thread = threading.Thread(target=self.build)
        self.thread.start()

    def build(self):
        try:
            self.prepare()
        except Exception as e:  # said by AnotherBoard's set-up, in the test's own thread
            self.error = e

    def prepare(self):
        self.tree = os.path.join(WORK, "other-board")
        subprocess.run([os.path.join(SOURCE, "tools", "copy-sources.sh"), SOURCE, self.tree], check=True)
        probe = os.path.join(WORK, "probe")
        self.stock_version = run(os.path.join(self.tree, "tools", "make-deb.sh"), "--version", probe)
        board_file = os.path.join(self.tree, "board.cmake")
        with open(board_file, encoding="utf-8") as f:
            board = f.read()
        with open(board_file, "w", encoding="utf-8") as f:
            f.write(re.sub(r'board_setting\(BBSTRO_NAME "[^"]*"\)', 'board_setting(BBSTRO_NAME "ANOTHER")', board))
        self.probed_version = run(os.path.join(self.tree, "tools", "make-deb.sh"), "--version", probe)
        self.board_file = os.path.join(WORK, "sysop's board.toml")
        with open(self.board_file, "w", encoding="utf-8") as f:
            f.write(OTHER_BOARD_FILE)
        with open(board_file, encoding="utf-8") as f:
            self.board_cmake = f.read()
        r = run("make", "-C", self.tree, "DEPS=:", "deb", "BOARD=" + self.board_file)
        if r.returncode != 0:
            raise RuntimeError("make deb of another board failed:\n" + r.stdout[-4000:] + r.stderr[-4000:])
        out = os.path.join(self.tree, "build", "deb")
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        self.deb = os.path.join(out, debs[0])
        self.version = debs[0].split("_")[1]
        self.unpacked = tempfile.mkdtemp(prefix="unpacked-other.", dir=WORK)
        subprocess.run(["dpkg", "-x", self.deb, self.unpacked], check=True)


other_board = OtherBoard()


class AnotherBoard(unittest.TestCase):
    """A sysop's package: a copy of the tree with another board name in its board.cmake and a
    board file's values over it, built with `make deb BOARD=FILE`."""

    @classmethod
    def setUpClass(cls):
        other_board.thread.join()
        if other_board.error:
            raise other_board.error
        for name in ("tree", "stock_version", "probed_version", "board_file", "board_cmake", "deb", "version",
                     "unpacked"):
            setattr(cls, name, getattr(other_board, name))

    def test_a_bad_board_file_is_refused_by_name_and_builds_nothing(self):
        bad = os.path.join(WORK, "bad board.toml")
        for text, said in (('nmae = "X"\n', "nmae: there is no such key"),
                           ('name = Nordlicht\n', "not valid TOML"),
                           ('more_1 = ["A;B", "C", "D"]\n', 'more_1: a name with ";" cannot be built in')):
            with self.subTest(said=said):
                with open(bad, "w", encoding="utf-8") as f:
                    f.write(text)
                r = run("make", "-C", self.tree, "DEPS=:", "deb", "BOARD=" + bad)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn("make deb: %s: %s" % (bad, said), r.stderr)
                out = os.path.join(self.tree, "build", "deb")
                self.assertEqual(sorted(f for f in os.listdir(out) if not f.startswith("bbstro_")), [])

    def test_its_version_sorts_after_the_stock_one(self):
        for probed in (self.stock_version, self.probed_version):
            self.assertEqual(probed.returncode, 0, probed.stderr)
        stock = self.stock_version.stdout.strip()
        self.assertEqual(stock, os.path.basename(deb).split("_")[1])
        # --version says what a build a moment later gets: the same, or a later time.
        # A tree whose own board.cmake is another board's makes its "stock" package a
        # +board version too: another board's is the same version with another time.
        base = re.sub(r"\+board\d{14}$", "", stock)
        for other in (self.probed_version.stdout.strip(), self.version):
            self.assertRegex(other, r"^%s\+board\d{14}$" % re.escape(base))
            self.assertEqual(run("dpkg", "--compare-versions", other, "gt", stock).returncode, 0)
        self.assertEqual(run("dpkg", "--compare-versions", self.version, "ge", self.probed_version.stdout.strip())
                         .returncode, 0)

    def test_it_installs_over_the_stock_package_and_purges_clean(self):
        # Neither package has a maintainer script: dpkg would run one chrooted into the root
        # below, which holds no shell. A package that gets one needs a root that can run it.
        for package in (deb, self.deb):
            control = tempfile.mkdtemp(prefix="control.", dir=WORK)
            subprocess.run(["dpkg-deb", "--control", package, control], check=True)
            self.assertEqual(sorted(os.listdir(control)), ["control", "md5sums"], package)

        # A fresh dpkg database and an empty root of their own, and a log of their own: the
        # machine's packages, /usr and /var/log are never touched. The root holds no other
        # package, so the libraries the package depends on (libc6, SDL2...) are missing from
        # its database: --force-depends lets dpkg go on for those and nothing else; the
        # programs run with this machine's libraries. --refuse-downgrade keeps the installed
        # package if dpkg finds the new one older: then the version check below fails.
        admin = os.path.join(WORK, "dpkg-admin")
        inst = os.path.join(WORK, "dpkg-root")
        os.makedirs(admin)
        os.makedirs(inst)
        open(os.path.join(admin, "status"), "w").close()

        def dpkg(*args):
            r = run("dpkg", "--admindir", admin, "--instdir", inst, "--log", os.path.join(WORK, "dpkg.log"),
                    "--force-depends", "--refuse-downgrade", *args)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

        def installed():
            r = run("dpkg-query", "--admindir", admin, "-W", "-f", "${Version} ${Status}", "bbstro")
            self.assertEqual(r.returncode, 0, r.stderr)
            return r.stdout

        def owned():
            r = run("dpkg-query", "--admindir", admin, "-L", "bbstro")
            self.assertEqual(r.returncode, 0, r.stderr)
            return sorted(path for path in r.stdout.splitlines() if path != "/.")

        recorder = os.path.join(inst, "usr/games/bbstro-record")
        dpkg("--install", deb)
        self.assertEqual(installed(), os.path.basename(deb).split("_")[1] + " install ok installed")
        self.assertEqual(tree_of(inst), tree_of(root))
        stock_name = board_name(recorder)
        self.assertNotEqual(stock_name, "ANOTHER")

        dpkg("--install", self.deb)
        self.assertEqual(installed(), self.version + " install ok installed")
        # The root is the new package's, file for file, mode and bytes, and nothing else: no
        # file of the stock package stays behind; and the database owns every path of it.
        self.assertEqual(tree_of(inst), tree_of(self.unpacked))
        self.assertEqual(owned(), sorted(tree_of(inst)))
        self.assertEqual(board_name(recorder), "ANOTHER")  # board.cmake's
        # The board file's, taken literally; the tree's board.cmake is as it was.
        printed = board_built_in(recorder)
        self.assertIn('\nworld_hq = ["NULL", "V\\\\O"]\n', printed)
        self.assertIn('\nline_15 = "FROM \\"THE\\" FILE $HOME"\n', printed[printed.index("\n[page_b]\n"):])
        with open(os.path.join(self.tree, "board.cmake"), encoding="utf-8") as f:
            self.assertEqual(f.read(), self.board_cmake)
        dpkg("--verify", "bbstro")

        dpkg("--purge", "bbstro")
        self.assertEqual(os.listdir(inst), [])
        self.assertEqual(run("dpkg-query", "--admindir", admin, "-W", "bbstro").returncode, 1)
        self.assertEqual([f for f in os.listdir(os.path.join(admin, "info")) if f.startswith("bbstro")], [])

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
