#!/usr/bin/env python3
"""cross_package_test.py -- the Debian package of an ARM architecture (make deb ARCH=arm64 or armhf).

Cross-builds it with tools/make-deb.sh --arch (what `make deb ARCH=...` runs) and checks:
lintian --pedantic reports no error and no warning; it is of that architecture; it holds
exactly the files the README lists, as the native package does; its programs are the
architecture's; and its bbstro-record, unpacked from the package and run under qemu-user,
writes the same GIF as the tested native build's. The native
package's other checks (validators, man pages, a package of another board) hold for files
that are the same on every architecture and run once, in package_test.py.
"""
import argparse
import os
import shutil
import subprocess
import sys
import unittest

import package_test

ARCH = QEMU = SOURCE = RECORD = WORK = None
deb = root = None
# What `file` says of a program of each architecture.
MACHINE = {"arm64": "ARM aarch64", "armhf": "ARM, EABI5"}


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, **kw)


def setUpModule():
    global deb, root
    out = os.path.join(WORK, "deb")
    os.makedirs(out)
    deb, root = package_test.build_package(out, "--arch", ARCH)
    assert deb.endswith("_%s.deb" % ARCH), deb


class CrossPackage(unittest.TestCase):
    def test_lintian_pedantic_finds_no_error_or_warning(self):
        package_test.check_lintian_pedantic(self, deb)

    def test_it_is_the_architectures_and_holds_the_readmes_files(self):
        self.assertEqual(run("dpkg-deb", "--field", deb, "Architecture").stdout.strip(), ARCH)
        self.assertEqual(package_test.packaged_files(self, deb), package_test.readme_file_list())
        games = os.path.join(root, "usr/games")
        for program in sorted(os.listdir(games)):
            with self.subTest(program=program):
                self.assertIn(MACHINE[ARCH], run("file", "-b", os.path.join(games, program)).stdout)

    def test_installed_recorder_under_qemu_writes_the_shows_gif(self):
        mine = os.path.join(WORK, "installed.gif")
        tested = os.path.join(WORK, "tested.gif")
        program = os.path.join(root, "usr/games/bbstro-record")
        r = run(QEMU, program, "--start", "60", "--frames", "8", "-o", mine, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        subprocess.run([RECORD, "--start", "60", "--frames", "8", "-o", tested], check=True, timeout=300)
        with open(mine, "rb") as a, open(tested, "rb") as b:
            self.assertEqual(a.read(), b.read())


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--arch", required=True, choices=sorted(MACHINE))
    p.add_argument("--qemu", required=True, help="qemu-user for the architecture")
    p.add_argument("--source", required=True)
    p.add_argument("--record", required=True, help="the tested native build's bbstro-record")
    p.add_argument("--work", required=True)
    args, rest = p.parse_known_args()
    ARCH, QEMU, SOURCE, RECORD = args.arch, args.qemu, args.source, args.record
    package_test.SOURCE = SOURCE
    # Skipped (77) where the architecture's tools are missing: tools/install-deps.sh ARCH.
    triplet = {"arm64": "aarch64-linux-gnu", "armhf": "arm-linux-gnueabihf"}[ARCH]
    for tool in (QEMU, triplet + "-g++", triplet + "-pkg-config"):
        if not shutil.which(tool):
            print("cross_package_test.py: %s is missing: skipped (tools/install-deps.sh %s)" % (tool, ARCH))
            sys.exit(77)
    os.makedirs(args.work, exist_ok=True)
    shutil.rmtree(os.path.join(args.work, "run"), ignore_errors=True)
    WORK = os.path.join(args.work, "run")
    os.makedirs(WORK)
    package_test.WORK = WORK
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
