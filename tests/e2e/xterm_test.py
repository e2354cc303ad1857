#!/usr/bin/env python3
"""xterm_test.py -- bbstro-term in a real sixel terminal: xterm as a VT340, on Xvfb.

The picture it finds by asking the terminal is sixel, and a screenshot of it is an exact
frame of the show, each channel within one of the palette's 6-bit levels (sixel colours
are percentages; xterm's rounding of them measured 2 at 8 bits). It animates; bare
modifier keys send nothing and do not end it; a key ends it with status 1 and the
terminal's settings as they were. Run in tmux in xterm, where tmux takes sixel (3.4 and
later), the picture reaches xterm through tmux, as large as the frame, and moves.

The program runs in xterm under term_test.py's --inside mode, which notes `stty -a` before
and after, the pid and the status. As a door it runs on a socket that this script (with
--relay) joins to xterm's pty: no pixel size from the kernel, and xterm answers only the
sixel geometry question, by which the picture is centred.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import common
import xserver

TERM_PROGRAM = FINDER = None
DISPLAY = None
xvfb = None
BACKGROUND = (0, 255, 0)  # xterm's background here: no colour of the show
TOLERANCE = 4  # one 6-bit level at 8 bits
HERE = os.path.dirname(os.path.abspath(__file__))


def start_xvfb():
    global xvfb, DISPLAY
    xvfb, DISPLAY = xserver.start_xvfb(1024, 768)


def x_env():
    env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "COLORTERM", "WAYLAND_DISPLAY")}
    env["DISPLAY"] = DISPLAY
    return env


def xdotool(*args):
    return subprocess.run(["xdotool", *args], env=x_env(), capture_output=True, text=True, check=True).stdout


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(fields.group(1)), int(fields.group(2))
    return width, height, data[fields.end():]


class XtermTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bbstro-xterm-test-")
        self.title = "bbstro-xterm-test-%d" % os.getpid()
        self.xterm = subprocess.Popen(
            ["xterm", "-ti", "vt340", "-geometry", "80x30", "-bg", "#%02x%02x%02x" % BACKGROUND, "-fg", "white",
             "-b", "0", "+sb", "-title", self.title, "-e", sys.executable, os.path.join(HERE, "term_test.py"),
             "--inside", self.dir, TERM_PROGRAM],
            env=x_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        open(os.path.join(self.dir, "go"), "w").close()

    def tearDown(self):
        if self.xterm.poll() is None:
            self.xterm.terminate()
            self.xterm.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def file(self, name, timeout=10):
        return common.wait_for_file(os.path.join(self.dir, name), timeout)

    def window(self, timeout=30):  # a loaded machine of two cores may be slow to map it
        return xserver.window_named(self.title, x_env(), "xterm", timeout)

    # How much larger than 320x200 the picture may be drawn, its frame at the top left.
    PADDING = (0, 0)

    def frame_shown(self, window):
        """The frame the window shows, retried while a picture is half drawn."""
        last = "no picture"
        for _ in range(20):
            shot = os.path.join(self.dir, "shot.ppm")
            subprocess.run(["import", "-display", DISPLAY, "-window", window, "-depth", "8", "ppm:" + shot],
                           check=True, env=x_env())
            box = common.picture_box(*read_ppm(shot), BACKGROUND)
            if box and 0 <= box[2] - 320 <= self.PADDING[0] and 0 <= box[3] - 200 <= self.PADDING[1]:
                r = subprocess.run([FINDER, "--at", str(box[0]), str(box[1]), "--tolerance", str(TOLERANCE), shot],
                                   capture_output=True, text=True)
                if r.returncode == 0:
                    return int(r.stdout.split()[0])
                last = "closest (frame, differing pixels): " + r.stdout
            elif box:
                last = "a picture of %dx%d at %d,%d" % (box[2], box[3], box[0], box[1])
            time.sleep(0.1)
        raise AssertionError("xterm shows no frame of the show exactly: " + last)

    def test_a_door_on_a_socket_is_centred(self):
        self.xterm.terminate()
        self.xterm.wait()
        self.title += "-door"
        self.xterm = subprocess.Popen(
            ["xterm", "-ti", "vt340", "-geometry", "80x30", "-bg", "#%02x%02x%02x" % BACKGROUND, "-fg", "white",
             "-b", "0", "+sb", "-title", self.title, "-e", sys.executable, os.path.abspath(__file__), "--relay",
             self.dir, TERM_PROGRAM],
            env=x_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = self.window()
        self.frame_shown(window)
        shot = os.path.join(self.dir, "shot.ppm")
        subprocess.run(["import", "-display", DISPLAY, "-window", window, "-depth", "8", "ppm:" + shot],
                       check=True, env=x_env())
        width, height, rgb = read_ppm(shot)
        box = common.picture_box(width, height, rgb, BACKGROUND)
        cell_width, cell_height = width // 80, height // 30
        # Centred to the cell: (text area - picture) / 2, in whole cells.
        self.assertEqual((box[0], box[1]), ((width - 320) // 2 // cell_width * cell_width,
                                            (height - 200) // 2 // cell_height * cell_height), box)
        xdotool("mousemove", "--window", window, "100", "100")
        xdotool("key", "a")
        self.assertEqual(int(self.file("status")), 1)

    def test_a_door_finds_the_callers_charset(self):
        # Through DOOR.SYS, which implies a board's CP437 terminal: xterm in UTF-8 is found
        # to be one (a UTF-8 character moves its cursor one column) and gets UTF-8 blocks;
        # xterm in a single-byte charset (Latin-1) moves two and gets the PC's bytes.
        self.xterm.terminate()
        self.xterm.wait()
        drop = os.path.join(self.dir, "DOOR.SYS")
        lines = {1: "COM1:", 2: "38400", 4: "1", 19: "60", 20: "GR"}
        with open(drop, "w") as f:
            f.write("".join(lines.get(n, "x") + "\r\n" for n in range(1, 53)))
        for name, options, utf8 in (("UTF-8", ["-u8"], True), ("Latin-1", ["+u8", "-en", "ISO8859-1"], False)):
            with self.subTest(charset=name):
                for f in ("status", "sent"):
                    if os.path.exists(os.path.join(self.dir, f)):
                        os.unlink(os.path.join(self.dir, f))
                env = x_env()
                env["LANG"] = env["LC_ALL"] = "C.UTF-8" if utf8 else "C"
                xterm = subprocess.Popen(
                    ["xterm", *options, "-geometry", "80x25", "-title", self.title + "-" + name, "-e",
                     sys.executable, os.path.abspath(__file__), "--relay", self.dir, TERM_PROGRAM, "--door", drop,
                     "--raw", "--mode", "cells", "--seconds", "3"],
                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    self.assertEqual(int(self.file("status", 20)), 1)
                finally:
                    xterm.wait(10)
                with open(os.path.join(self.dir, "sent"), "rb") as f:
                    sent = f.read()
                self.assertIn(b"\x1b[6n", sent)
                utf8_blocks = sent.count(b"\xe2\x96\x80") + sent.count(b"\xe2\x96\x84")
                pc_blocks = sent.count(b"\xdf") + sent.count(b"\xdc")
                if utf8:
                    self.assertGreater(utf8_blocks, 100)
                    self.assertEqual(pc_blocks, 0)
                else:
                    self.assertEqual(utf8_blocks, 0)
                    self.assertGreater(pc_blocks, 100)

    def test_sixel_picture_is_exact_and_a_key_ends_it(self):
        window = self.window()
        self.file("pid")
        first = later = self.frame_shown(window)
        end = time.time() + 10  # a loaded machine may be slow; the show does not stop
        while later == first and time.time() < end:
            time.sleep(0.2)
            later = self.frame_shown(window)
        self.assertNotEqual(later, first, "the picture does not change")
        # Keys through XTEST go to the window under the pointer (no window manager here).
        xdotool("mousemove", "--window", window, "100", "100")
        for key in ("shift", "Shift_R", "ctrl", "alt", "Caps_Lock"):
            xdotool("key", key)
        time.sleep(0.5)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "status")), "a bare modifier ended the show")
        self.frame_shown(window)
        xdotool("key", "a")
        self.assertEqual(int(self.file("status")), 1)
        self.assertEqual(self.file("after"), self.file("before"), "stty -a differs")


def tmux_shows_sixel():
    """Whether tmux takes sixel from its panes (3.4 and later, when built with it): its own
    answer to a pane's primary device attributes question lists 4, sixel."""
    directory = tempfile.mkdtemp(prefix="bbstro-tmux-da-")
    answer = os.path.join(directory, "answer")
    script = ("import os, tty\ntty.setraw(0)\nos.write(1, b'\\x1b[c')\nreply = b''\n"
              "while not reply.endswith(b'c'):\n    reply += os.read(0, 1)\n"
              "open(%r, 'wb').write(reply)\nos.rename(%r, %r)\nimport time\ntime.sleep(60)\n" % (answer + ".tmp", answer + ".tmp", answer))
    socket = "bbstro-tmux-da-%d" % os.getpid()
    env = {k: v for k, v in os.environ.items() if k != "TMUX"}
    subprocess.run(["tmux", "-L", socket, "-f", "/dev/null", "new-session", "-d", sys.executable, "-c", script],
                   env=env, check=True, capture_output=True)
    try:
        reply = common.wait_for_file(answer, 10)
    finally:
        subprocess.run(["tmux", "-L", socket, "kill-server"], env=env, capture_output=True)
        shutil.rmtree(directory, ignore_errors=True)
    found = re.search(r"\x1b\[\?([0-9;]*)c", reply)
    return bool(found) and "4" in found.group(1).split(";")


class TmuxInXtermTest(unittest.TestCase):
    """bbstro-term in tmux in xterm: a tmux that takes sixel answers so, the program draws
    sixel in the pane, and tmux passes the picture on to the terminal it runs in."""

    def setUp(self):
        if not tmux_shows_sixel():
            self.skipTest("this tmux does not take sixel from its panes (before 3.4, or built without it): "
                          "bbstro-term draws cells there, which term_test.py checks")
        self.dir = tempfile.mkdtemp(prefix="bbstro-tmux-xterm-test-")
        self.title = "bbstro-tmux-xterm-test-%d" % os.getpid()
        self.socket = "bbstro-tmux-xterm-test-%d" % os.getpid()
        env = {k: v for k, v in x_env().items() if k != "TMUX"}
        # No status line: tmux's own, green with black text, would be taken for the picture's edge.
        config = os.path.join(self.dir, "tmux.conf")
        with open(config, "w") as f:
            f.write("set -g status off\n")
        self.xterm = subprocess.Popen(
            ["xterm", "-ti", "vt340", "-geometry", "80x30", "-bg", "#%02x%02x%02x" % BACKGROUND, "-fg", "white",
             "-b", "0", "+sb", "-title", self.title, "-e", "tmux", "-L", self.socket, "-f", config,
             "new-session", "%s %s --inside %s %s" % (sys.executable, os.path.join(HERE, "term_test.py"), self.dir,
                                                      TERM_PROGRAM)],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        open(os.path.join(self.dir, "go"), "w").close()

    def tearDown(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        if self.xterm.poll() is None:
            self.xterm.terminate()
            self.xterm.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    file = XtermTest.file
    window = XtermTest.window
    # tmux passes the picture on over whole cells of xterm's 6x13 font, padded in black:
    # measured with tmux 3.5a, 324x204 with the frame at the top left.
    PADDING = (6, 13)

    def picture_shown(self, window):
        """The bytes of the picture tmux has drawn in xterm, once it is there."""
        last = "no picture"
        for _ in range(50):
            shot = os.path.join(self.dir, "shot.ppm")
            subprocess.run(["import", "-display", DISPLAY, "-window", window, "-depth", "8", "ppm:" + shot],
                           check=True, env=x_env())
            width, height, rgb = read_ppm(shot)
            box = common.picture_box(width, height, rgb, BACKGROUND)
            if box and 0 <= box[2] - 320 <= self.PADDING[0] and 0 <= box[3] - 200 <= self.PADDING[1]:
                x, y, w, h = box
                return b"".join(rgb[3 * (width * row + x):3 * (width * row + x + w)] for row in range(y, y + h))
            if box:
                last = "a picture of %dx%d at %d,%d" % (box[2], box[3], box[0], box[1])
            time.sleep(0.1)
        raise AssertionError("no sixel picture of the show's size reaches xterm through tmux: " + last)

    def test_sixel_reaches_the_outer_terminal(self):
        # tmux 3.5a redraws the pane's pictures onto xterm in its own way: the one in xterm
        # measured a mean 32 levels a channel from the nearest frame, so here the picture is
        # checked to arrive, as large as the frame, and to move; xterm's own test above
        # checks that the sixel the program writes is the frame exactly.
        window = self.window()
        self.file("pid")
        first = later = self.picture_shown(window)
        end = time.time() + 10
        while later == first and time.time() < end:
            time.sleep(0.2)
            later = self.picture_shown(window)
        self.assertNotEqual(later, first, "the picture does not change")
        xdotool("mousemove", "--window", window, "100", "100")
        xdotool("key", "a")
        self.assertEqual(int(self.file("status")), 1)


def relay(directory, program, *args):
    """In xterm: the program (with `args`) on one end of a socket pair, the pty joined to
    the other, as a board's telnet server joins a caller; what it sent and its status
    noted in `directory`."""
    import select
    import socket
    import termios
    import tty
    ours, theirs = socket.socketpair()
    child = subprocess.Popen([program, *args], stdin=theirs, stdout=theirs)
    sent = open(os.path.join(directory, "sent"), "wb")
    theirs.close()
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    try:
        while True:
            ready, _, _ = select.select([0, ours], [], [])
            if ours in ready:
                data = ours.recv(65536)
                if not data:
                    break
                os.write(1, data)
                sent.write(data)
            if 0 in ready:
                ours.sendall(os.read(0, 4096))
    finally:
        termios.tcsetattr(0, termios.TCSADRAIN, saved)
        ours.close()
        sent.close()
        # Whole or not at all: the test reads the file as soon as it is there.
        status = child.wait()
        with open(os.path.join(directory, "status.tmp"), "w") as f:
            f.write(str(status))
        os.rename(os.path.join(directory, "status.tmp"), os.path.join(directory, "status"))


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "--relay":
        relay(sys.argv[2], sys.argv[3], *sys.argv[4:])
        sys.exit(0)
    parser = argparse.ArgumentParser()
    parser.add_argument("--term", required=True)
    parser.add_argument("--finder", required=True)
    args, rest = parser.parse_known_args()
    TERM_PROGRAM, FINDER = args.term, args.finder
    xserver.require_tools("xterm_test.py", ("Xvfb", "xterm", "xdotool", "import", "tmux"))
    xserver.run_tests(start_xvfb, lambda: xserver.stop_xvfb(xvfb), rest)
