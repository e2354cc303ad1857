#!/usr/bin/env python3
"""qemu_test.py -- an ARM Linux build's programs (preset arm64 or armhf) under qemu-user.

Against the native build: the recorder's 1920 raw frames of the build's board (and, where that
is the default board, the default show's own hash) and of a board file, byte for byte;
bbstro-term as a door on a socket the board keeps (a key, the farewell, the line handed back
as it was) and on a pty (a key, the farewell, the terminal's modes put back); bbstro in a
window on Xvfb, a screenshot that is exactly a frame of the show, ended by a key through the
farewell; the core's unit tests. Timings under emulation mean nothing: nothing here is timed but the limits on a hang.
"""
import argparse
import fcntl
import hashlib
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import termios
import time
import unittest

import xserver

QEMU = BUILD = NATIVE = FINDER = None
# The default show's 1920 raw frames (bbstro-record --frames 1920 --format raw).
DEFAULT_SHOW_SHA256 = "9cc823c551271c528456b3e24635cbc61cb324afb27e1313bb4762d1503e3c93"
LEAVE = b"\x1b[?1049l"  # the terminal's own screen back: the farewell follows
# A board of other texts, CP437 characters among them, and a farewell name of its own.
BOARD = """name = "QEMU ARM BBS"
farewell_name = "QEMU ARM"
page_a.line_4 = "■ on a board computer ·"
dial_1 = "+00 555 0142"
page_b.line_2 = "....ÄRM HQ FoR:...."
"""


def cross(program):
    return [QEMU, os.path.join(BUILD, program)]


def native(program):
    return os.path.join(NATIVE, program)


def raw_frames_sha256(command):
    """The sha256 of the 1920 raw frames the recorder command writes to standard output."""
    proc = subprocess.Popen([*command, "--frames", "1920", "--format", "raw", "-o", "-"], stdout=subprocess.PIPE)
    digest = hashlib.sha256()
    for chunk in iter(lambda: proc.stdout.read(1 << 20), b""):
        digest.update(chunk)
    proc.stdout.close()
    assert proc.wait(timeout=120) == 0, "%r failed" % command
    return digest.hexdigest()


def farewell(board=None):
    return subprocess.run([FINDER, *(["--board", board] if board else []), "--farewell"], capture_output=True,
                          check=True, timeout=60).stdout


# What a terminal answers bbstro-term's questions with: a VT220 with no pictures, 80x25
# cells of 8x16 pixels.
ANSWERS = ((b"\x1b[c", b"\x1b[?62;22c"), (b"\x1b[6n", b"\x1b[25;80R"), (b"\x1b[16t", b"\x1b[6;16;8t"))


def converse(fd, proc, key_after_frames=5, timeout=120):
    """Reads what the program sends on fd, answering its questions as a terminal does, sends
    the key "q" once key_after_frames frames (one question of the device's attributes each)
    have come, and returns everything sent until the program has ended."""
    out = b""
    scanned = 0
    key_sent = False
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(fd, 1 << 16)
            except OSError:  # a pty whose program has gone says EIO
                chunk = b""
            if not chunk and proc.poll() is not None:
                break
            out += chunk
            while True:
                found = [(out.find(q, scanned), q, a) for q, a in ANSWERS if out.find(q, scanned) >= 0]
                if not found:
                    break
                at, question, answer = min(found)
                scanned = at + len(question)
                os.write(fd, answer)
            if not key_sent and out.count(b"\x1b[c") >= key_after_frames:
                os.write(fd, b"q")
                key_sent = True
        elif proc.poll() is not None:
            break
    else:
        proc.kill()
        raise AssertionError("bbstro-term did not end after its key: %r" % out[-300:])
    proc.wait(timeout=10)
    return out


UNIT_TESTS = ("tests/bbstro_tests", "tests/bbstro_default_board_tests")  # the core's, plain C++


class UnitTests(unittest.TestCase):
    def test_the_cores_unit_tests_pass(self):
        for binary in UNIT_TESTS:
            with self.subTest(binary=binary):
                r = subprocess.run(cross(binary), capture_output=True, text=True, timeout=300)
                self.assertEqual(r.returncode, 0, r.stdout[-4000:] + r.stderr[-2000:])
                self.assertIn("[  PASSED  ]", r.stdout)


class Recorder(unittest.TestCase):
    def test_frames_of_the_builds_board_are_the_native_builds(self):
        mine = raw_frames_sha256(cross("bbstro-record"))
        self.assertEqual(mine, raw_frames_sha256([native("bbstro-record")]))
        with open(os.path.join(NATIVE, "generated", "board_data.h"), "rb") as a, \
                open(os.path.join(NATIVE, "generated", "board_data_defaults.h"), "rb") as b:
            default_board = a.read() == b.read()
        if default_board:
            self.assertEqual(mine, DEFAULT_SHOW_SHA256)
        else:
            print("board.cmake holds another board than the default: the default show's hash is not looked for")

    def test_frames_and_board_of_a_board_file_are_the_native_builds(self):
        with tempfile.TemporaryDirectory() as tmp:
            board = os.path.join(tmp, "board.toml")
            with open(board, "w", encoding="utf-8") as f:
                f.write(BOARD)
            mine = raw_frames_sha256([*cross("bbstro-record"), "--board", board])
            self.assertEqual(mine, raw_frames_sha256([native("bbstro-record"), "--board", board]))
            self.assertNotEqual(mine, raw_frames_sha256([native("bbstro-record")]), "the board file changed nothing")
            printed = [subprocess.run([*command, "--board", board, "--print-board"], capture_output=True,
                                      check=True, timeout=60).stdout
                       for command in (cross("bbstro-record"), [native("bbstro-record")])]
            self.assertEqual(printed[0], printed[1])
            self.assertIn('name = "QEMU ARM BBS"'.encode(), printed[0])


def plain_env():
    env = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "DISPLAY", "WAYLAND_DISPLAY")}
    env["TERM"] = "xterm-256color"
    env["HOME"] = tempfile.gettempdir()  # no board file of the user's
    env.pop("XDG_CONFIG_HOME", None)
    return env


class Door(unittest.TestCase):
    def test_a_door_on_a_socket_ends_on_a_key_with_the_farewell_and_hands_the_line_back(self):
        # The board's end stays open in this process, as board software keeps its socket
        # to go on with the caller after the door.
        caller, board = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        flags = fcntl.fcntl(board.fileno(), fcntl.F_GETFL)
        proc = subprocess.Popen([*cross("bbstro-term"), "--charset", "cp437"], stdin=board.fileno(),
                                stdout=board.fileno(), stderr=subprocess.PIPE, env=plain_env())
        out = converse(caller.fileno(), proc)
        err = proc.stderr.read().decode(errors="replace")
        proc.stderr.close()
        self.assertEqual(proc.returncode, 1, err)
        self.assertIn(LEAVE, out)
        self.assertEqual(out[out.rfind(LEAVE) + len(LEAVE):], farewell())  # a socket carries LF CR as they are
        self.assertIn(b"\x1b[25;7H", out)  # the size the terminal told is used: the last row of 25
        self.assertGreater(out.count(b"\xdf") + out.count(b"\xdc"), 100)  # CP437's half blocks
        # Handed back as it was: the same flags, both ways open, nothing of the door's left.
        self.assertEqual(fcntl.fcntl(board.fileno(), fcntl.F_GETFL), flags)
        caller.sendall(b"menu")
        board.settimeout(10)
        self.assertEqual(board.recv(16), b"menu")
        board.sendall(b"back at the board")
        caller.settimeout(10)
        self.assertEqual(caller.recv(64), b"back at the board")
        caller.close()
        board.close()

    def test_on_a_pty_a_key_ends_it_with_the_farewell_and_the_terminal_is_put_back(self):
        master, slave = os.openpty()
        fcntl.ioctl(master, termios.TIOCSWINSZ, bytes([25, 0, 80, 0, 0x80, 2, 0x90, 1]))  # 80x25, 640x400
        before = termios.tcgetattr(slave)

        def controlling_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        proc = subprocess.Popen(cross("bbstro-term"), stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                env=plain_env(), start_new_session=True, preexec_fn=controlling_terminal)
        try:
            out = converse(master, proc)
            err = proc.stderr.read().decode(errors="replace")
            proc.stderr.close()
            self.assertEqual(proc.returncode, 1, err)
            self.assertIn(LEAVE, out)
            # The pty's own output processing makes each LF CR LF (onlcr), once put back.
            self.assertEqual(out[out.rfind(LEAVE) + len(LEAVE):], farewell().replace(b"\n", b"\r\n"))
            self.assertEqual(termios.tcgetattr(slave), before, "the terminal's modes were not put back")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            os.close(master)
            os.close(slave)


class Window(unittest.TestCase):
    def test_the_window_shows_an_exact_frame_and_a_key_ends_it_with_the_farewell(self):
        xvfb, display = xserver.start_xvfb(640, 480, "-noreset")
        env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
        env["DISPLAY"] = display
        env["HOME"] = tempfile.gettempdir()
        proc = subprocess.Popen(cross("bbstro"), env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            window = xserver.window_named("bbstro", env, "bbstro", timeout=60)
            with tempfile.TemporaryDirectory() as tmp:
                shot = os.path.join(tmp, "shot.ppm")

                def frame():
                    for _ in range(6):  # a screenshot taken during a redraw is taken again
                        subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8",
                                        "ppm:" + shot], check=True, env=env, timeout=60)
                        r = subprocess.run([FINDER, "--black-bars", shot], capture_output=True, text=True,
                                           timeout=60)
                        if r.returncode == 0:
                            return int(r.stdout.split()[0])
                        time.sleep(0.3)
                    raise AssertionError("the screen shows no frame of the show exactly: " + r.stdout + r.stderr)

                first = frame()
                xserver.assert_changes(frame, first, "the show is not animating", timeout=60)
            subprocess.run(["xdotool", "key", "--window", window, "a"], env=env, capture_output=True)
            subprocess.run(["xdotool", "keyup", "a"], env=env, capture_output=True)
            out, err = proc.communicate(timeout=60)
            self.assertEqual(proc.returncode, 1, err.decode(errors="replace"))
            self.assertEqual(out, farewell())
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
            xserver.stop_xvfb(xvfb)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--qemu", required=True, help="qemu-user for the build's architecture")
    parser.add_argument("--build", required=True, help="the cross build (build/arm64, build/armhf)")
    parser.add_argument("--native", required=True, help="the native release build")
    parser.add_argument("--finder", required=True, help="the native bbstro-frame-finder")
    args, rest = parser.parse_known_args()
    QEMU, BUILD, NATIVE, FINDER = args.qemu, args.build, args.native, args.finder
    # Skipped (77) without the cross build or qemu: make test builds it and installs qemu first.
    missing = [p for p in ("bbstro", "bbstro-record", "bbstro-term", UNIT_TESTS[0], UNIT_TESTS[1])
               if not os.path.exists(os.path.join(BUILD, p))]
    if missing:
        print("qemu_test.py: %s has no %s: skipped (cmake --build --preset <arch> --target all %s)"
              % (BUILD, ", ".join(missing), " ".join(os.path.basename(t) for t in UNIT_TESTS)))
        sys.exit(77)
    if not shutil.which(QEMU):
        print("qemu_test.py: %s is missing: skipped (tools/install-deps.sh arm64 or armhf installs it)" % QEMU)
        sys.exit(77)
    xserver.require_tools("qemu_test.py", ["Xvfb", "xdotool", "import"])
    unittest.main(argv=[sys.argv[0], "-v", *rest])
