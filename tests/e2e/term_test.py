#!/usr/bin/env python3
"""term_test.py -- bbstro-term in a real terminal: tmux, on a server of its own.

Checks what a caller or an SSH user meets: the picture is in the pane and changes; it
follows a resize; a key (a letter, Escape, Ctrl+C, an arrow) ends it, and so do SIGTERM,
SIGINT and SIGHUP: the terminal comes back as it was (same `stty -a`, main screen, cursor
shown), then the farewell is written, exact, and the status is 1. Not a terminal: exit 2.

The program runs under this script's --inside mode in the pane, which notes `stty -a`
before and after, the program's pid and its status.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import common

TERM_PROGRAM = FINDER = None
LEAVE = b"\x1b[?1049l"  # the last thing the show writes before the farewell


def inside(directory, command):
    """The pane's program: waits for the go-ahead, runs the show as a shell runs a job (its
    own process group, in the foreground; stopped, the terminal is the shell's until the
    test says go on), and notes what it left."""
    def note(name, text):
        with open(os.path.join(directory, name + ".tmp"), "w") as f:
            f.write(text)
        os.rename(os.path.join(directory, name + ".tmp"), os.path.join(directory, name))

    with open(os.path.join(directory, "before"), "wb") as f:
        f.write(subprocess.run(["stty", "-a"], capture_output=True).stdout)
    while not os.path.exists(os.path.join(directory, "go")):
        time.sleep(0.02)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # a shell hands the terminal over

    def foreground():
        os.setpgrp()
        os.tcsetpgrp(0, os.getpid())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)

    proc = subprocess.Popen(command, preexec_fn=foreground)
    note("pid", str(proc.pid))
    while True:
        _, status = os.waitpid(proc.pid, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            break
        os.tcsetpgrp(0, os.getpgrp())
        note("stopped", "")
        while not os.path.exists(os.path.join(directory, "continue")):
            time.sleep(0.02)
        os.tcsetpgrp(0, proc.pid)
        os.kill(proc.pid, signal.SIGCONT)
    os.tcsetpgrp(0, os.getpgrp())
    with open(os.path.join(directory, "after"), "wb") as f:
        f.write(subprocess.run(["stty", "-a"], capture_output=True).stdout)
    note("status", str(os.waitstatus_to_exitcode(status)))
    time.sleep(600)  # the pane stays for the test to look at; the test ends the server


def until(condition, timeout=10):
    """Waits for the condition (a loaded machine may be slow); its last value."""
    end = time.time() + timeout
    while True:
        value = condition()
        if value or time.time() > end:
            return value
        time.sleep(0.1)


def picture_lead(line):
    """The column of the first cell in a line of `capture-pane -e` whose background was set
    (the picture's), or None."""
    column, background, i = 0, False, 0
    while i < len(line):
        if line[i] == "\x1b":
            end = line.index("m", i)
            params = [int(p) if p else 0 for p in line[i + 2:end].split(";")]
            k = 0
            while k < len(params):
                p = params[k]
                if p in (0, 49):
                    background = False
                elif 40 <= p <= 47 or 100 <= p <= 107:
                    background = True
                elif p in (38, 48):
                    background = background or p == 48
                    k += 2 if params[k + 1] == 5 else 4
                k += 1
            i = end + 1
            continue
        if background:
            return column
        column += 1
        i += 1
    return None


def page_lines():
    """Each page's lines that are not blank: {page: [(y, x, text)]}, as the board's data has them
    (x: the pixel column of the first character)."""
    pages = {}
    for line in subprocess.run([FINDER, "--page-lines"], capture_output=True, text=True, check=True).stdout.split("\n"):
        if line:
            page, y, x, text = line.split(" ")
            pages.setdefault(page, []).append((int(y), int(x), bytes.fromhex(text).decode("cp437")))
    return pages


def farewell(board=None):
    return subprocess.run([FINDER, *(["--board", board] if board else []), "--farewell"], capture_output=True,
                          check=True).stdout


class Pane:
    """A tmux server of its own with one pane running the show."""

    def __init__(self, args, size=(80, 25)):
        self.dir = tempfile.mkdtemp(prefix="bbstro-term-test-")
        self.socket = "bbstro-term-test-%d-%s" % (os.getpid(), os.path.basename(self.dir))
        env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "COLORTERM", "TERM")}
        env["LANG"] = "C.UTF-8"  # tmux shows the half blocks only in a UTF-8 locale
        self.env = env
        # The cells are what this test reads from the pane, so it asks for them: a tmux that
        # answers it shows sixel (3.4 and later, built with it) would otherwise get sixel.
        if "--mode" not in args:
            args = ["--mode", "cells", *args]
        command = [sys.executable, os.path.abspath(__file__), "--inside", self.dir, TERM_PROGRAM, *args]
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(size[0]), "-y", str(size[1]),
                  " ".join("'%s'" % a for a in command))
        self.stream = os.path.join(self.dir, "stream")
        self.tmux("pipe-pane", "-O", "cat > '%s'" % self.stream)
        time.sleep(0.2)
        open(os.path.join(self.dir, "go"), "w").close()
        self.pid = int(self.wait_for_file("pid"))

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], env=self.env, capture_output=True, text=True,
                              check=True).stdout

    def wait_for_file(self, name, timeout=10):
        return common.wait_for_file(os.path.join(self.dir, name), timeout, lambda: " (pane: %r)" % self.text())

    def text(self):
        return self.tmux("capture-pane", "-p")

    def coloured(self):
        return self.tmux("capture-pane", "-p", "-e")

    def wait_for_picture(self, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            if self.text().count("\u2580") + self.text().count("\u2584") > 100:
                return
            time.sleep(0.1)
        raise AssertionError("no picture in the pane: %r" % self.text())

    def flag(self, name):
        return self.tmux("display-message", "-p", "#{%s}" % name).strip()

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=self.env, capture_output=True)
        try:
            os.kill(self.pid, signal.SIGKILL)
        except (ProcessLookupError, AttributeError):
            pass
        shutil.rmtree(self.dir, ignore_errors=True)


class TermTest(unittest.TestCase):
    def setUp(self):
        self.panes = []

    def tearDown(self):
        for p in self.panes:
            p.close()

    def start(self, *args, **kw):
        pane = Pane(list(args), **kw)
        self.panes.append(pane)
        return pane

    def assert_restored_then_farewell(self, pane, then=b"", board=None):
        status = int(pane.wait_for_file("status"))
        self.assertEqual(status, 1, pane.text())
        # Every setting as it was; the size is the window's (a resize changes it).
        size = re.compile(r"rows \d+; columns \d+;")
        self.assertEqual(size.sub("", pane.wait_for_file("after")), size.sub("", pane.wait_for_file("before")),
                         "stty -a differs")
        self.assertEqual(pane.flag("alternate_on"), "0", "still on the alternate screen")
        self.assertEqual(pane.flag("cursor_flag"), "1", "the cursor is still hidden")
        # After the terminal is back: the farewell and nothing else. The line's own
        # settings (onlcr, as stty shows) turn each LF into CR LF on its way.
        expected = farewell(board)
        if re.search(r"(^|\s)onlcr", pane.wait_for_file("before")):
            expected = expected.replace(b"\n", b"\r\n")

        def stream_so_far():  # pipe-pane's cat writes what it has when it has it
            with open(pane.stream, "rb") as f:
                return f.read()
        stream = until(lambda: (lambda b: b if b.endswith(expected + then) else None)(stream_so_far()), 5) or \
            stream_so_far()
        self.assertIn(LEAVE, stream)
        self.assertEqual(stream[stream.rindex(LEAVE) + len(LEAVE):], expected + then)
        # Joined as written: a long farewell line wraps in a pane narrowed by a resize.
        lines = [l.rstrip() for l in pane.tmux("capture-pane", "-p", "-J").splitlines() if l.strip()]
        self.assertEqual(lines, [l.rstrip() for l in farewell(board).decode().split("\n\r") if l.strip()] +
                         [l for l in then.decode().splitlines() if l])

    def test_the_picture_is_there_and_changes(self):
        for colours, sgr in (("16", None), ("256", "38;5;"), ("truecolour", "38;2;")):
            with self.subTest(colours=colours):
                pane = self.start("--colours", colours)
                pane.wait_for_picture()
                first = second = pane.coloured()
                end = time.time() + 10  # a loaded machine may be slow; the show does not stop
                while second == first and time.time() < end:
                    time.sleep(0.2)
                    second = pane.coloured()
                self.assertNotEqual(first, second, "the picture does not change")
                if sgr:
                    self.assertIn(sgr, second)
                else:
                    self.assertNotIn("38;5;", second)
                    self.assertNotIn("38;2;", second)
                # 4:3 in an 80x25 pane of 1:2 cells: 67 columns, centred. (A black cell of
                # the picture is a space too, but on a background the picture set.)
                leads = [picture_lead(l) for l in pane.coloured().splitlines()]
                self.assertEqual(min(l for l in leads if l is not None), 6, pane.coloured())
                pane.tmux("send-keys", "q")
                self.assert_restored_then_farewell(pane)

    def test_the_pages_lines_are_text_at_80x25(self):
        # A caller's 80x25 screen: every line of the page shown, as characters, in the row
        # that holds the middle of its glyphs (the picture fills the 25 rows), centred on
        # the drawn text's middle (the picture is columns 6 to 72: 320 pixels on 67
        # columns); the picture around it in half blocks. As picture, no line is there.
        pages = page_lines()
        for colours in ("16", "256", "truecolour"):
            with self.subTest(colours=colours):
                pane = self.start("--colours", colours)
                pane.wait_for_picture()

                def shown():
                    rows = pane.text().split("\n")
                    for page, lines in pages.items():
                        if all(text in rows[(y + 3) * 25 // 200] for y, _, text in lines):
                            return page, rows
                    return None
                found = until(shown)
                self.assertIsNotNone(found, "no page's lines all in their rows: %r" % pane.text())
                page, rows = found
                for y, x, text in pages[page]:
                    row = rows[(y + 3) * 25 // 200]
                    middle = 6 + (x + 4 * len(text)) * 67 / 320
                    self.assertLessEqual(abs(row.index(text) + len(text) / 2 - middle), 1, (text, row))
                pane.tmux("send-keys", "q")
                self.assert_restored_then_farewell(pane)
        pane = self.start("--colours", "256", "--text", "picture")
        pane.wait_for_picture()
        time.sleep(1)
        text = pane.text()
        self.assertFalse(any(t in text for lines in pages.values() for _, _, t in lines if len(t) > 3), text)
        pane.tmux("send-keys", "q")
        self.assert_restored_then_farewell(pane)

    def test_a_board_file_says_its_farewell_and_a_bad_one_leaves_the_terminal_alone(self):
        tmp = tempfile.mkdtemp(prefix="bbstro-term-board-")
        self.addCleanup(shutil.rmtree, tmp, True)
        board, bad = os.path.join(tmp, "board.toml"), os.path.join(tmp, "bad.toml")
        with open(board, "w", encoding="utf-8") as f:
            f.write('name = "\u00c5land"\ndial_1 = "+00 42"\nfarewell_4 = "Called from a door"\n')
        with open(bad, "w", encoding="utf-8") as f:
            f.write('name = ["x"]\n')
        self.assertTrue(farewell(board).startswith(b".Aland BBS [1] +00 42. "))
        pane = self.start("--board", board)
        pane.wait_for_picture()
        pane.tmux("send-keys", "q")
        self.assert_restored_then_farewell(pane, board=board)
        pane = self.start("--board", bad)
        self.assertEqual(int(pane.wait_for_file("status")), 2)
        self.assertIn(bad + ":1: name: a text in double quotes is needed, not a list",
                      pane.tmux("capture-pane", "-p", "-J"))
        with open(pane.stream, "rb") as f:
            self.assertNotIn(b"\x1b[?1049h", f.read(), "the terminal was taken before the board was read")

    def test_a_door_finds_its_callers_utf8_terminal(self):
        # DOOR.SYS implies a board's CP437 terminal; tmux, a UTF-8 terminal, answers where the
        # cursor went after one UTF-8 character, and gets its half blocks in UTF-8, not bytes
        # it would show as invalid.
        tmp = tempfile.mkdtemp(prefix="bbstro-term-door-")
        self.addCleanup(shutil.rmtree, tmp, True)
        drop = os.path.join(tmp, "DOOR.SYS")
        lines = {1: "COM1:", 2: "38400", 4: "1", 19: "60", 20: "GR"}
        with open(drop, "w") as f:
            f.write("".join(lines.get(n, "x") + "\r\n" for n in range(1, 53)))
        pane = self.start("--door", drop)
        pane.wait_for_picture()
        self.assertNotIn("\ufffd", pane.text())
        pane.tmux("send-keys", "q")
        self.assert_restored_then_farewell(pane)

    def test_keys_end_it(self):
        for key in ("a", "Escape", "C-c", "Up", "Enter"):
            with self.subTest(key=key):
                pane = self.start()
                pane.wait_for_picture()
                pane.tmux("send-keys", key)
                self.assert_restored_then_farewell(pane)

    def test_signals_end_it_the_same_way(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name):
                pane = self.start("--colours", "256")
                pane.wait_for_picture()
                os.kill(pane.pid, sig)
                self.assert_restored_then_farewell(pane)

    def test_a_crash_restores_the_terminal_too(self):
        # A fault (here a SIGSEGV from outside, as a bad pointer would raise it) still puts
        # the terminal back and writes the farewell; stderr says why it ended.
        pane = self.start("--colours", "truecolour")
        pane.wait_for_picture()
        os.kill(pane.pid, signal.SIGSEGV)
        self.assert_restored_then_farewell(pane, b"bbstro-term: stopped by a fault (signal 11)\r\n")

    def test_suspended_it_leaves_the_terminal_as_it_was(self):
        # Ctrl+Z is a key to the raw keyboard; this is the shell's side, kill -TSTP.
        pane = self.start("--colours", "256")
        pane.wait_for_picture()
        tty = pane.tmux("display-message", "-p", "#{pane_tty}").strip()
        os.kill(pane.pid, signal.SIGTSTP)
        pane.wait_for_file("stopped")
        size = re.compile(r"rows \d+; columns \d+;")
        now = subprocess.run(["stty", "-a", "-F", tty], capture_output=True, text=True, check=True).stdout
        self.assertEqual(size.sub("", now), size.sub("", pane.wait_for_file("before")), "stopped, stty -a differs")
        self.assertEqual(pane.flag("alternate_on"), "0")
        self.assertEqual(pane.flag("cursor_flag"), "1")
        open(os.path.join(pane.dir, "continue"), "w").close()  # fg
        self.assertEqual(until(lambda: pane.flag("alternate_on") == "1"), True)
        pane.wait_for_picture()
        pane.tmux("send-keys", "q")
        self.assert_restored_then_farewell(pane)

    def test_a_resize_takes_effect(self):
        # Smaller, not larger: tmux 3.3a writes text that lands past the old width of an
        # alternate screen into the main screen (and has crashed on it).
        pane = self.start("--colours", "256", size=(120, 40))
        pane.wait_for_picture()
        pane.tmux("resize-window", "-x", "60", "-y", "20")
        # The whole height in colour; 4:3 of 20 rows is 53 of the 60 columns, centred (tmux
        # itself first crops the old picture, whose lead was 6).
        def laid_out():
            text = [l for l in pane.text().splitlines() if l.strip()]
            coloured = [l for l in pane.coloured().splitlines() if "48;5;" in l]
            return (len(coloured), min((len(l) - len(l.lstrip(" ")) for l in text), default=None),
                    max((len(l.rstrip()) for l in text), default=0))
        until(lambda: laid_out()[:2] == (20, 3))
        rows, lead, width = laid_out()
        self.assertEqual((rows, lead), (20, 3), pane.coloured()[:2000])
        self.assertGreater(width, 50)
        pane.tmux("send-keys", "x")
        self.assert_restored_then_farewell(pane)

    def test_not_a_terminal_is_an_error(self):
        master, terminal = os.openpty()
        try:
            with tempfile.TemporaryFile() as out:
                for stdin, says in ((terminal, "standard output is a file"),
                                    (subprocess.DEVNULL, "standard input is a device that is not a terminal")):
                    r = subprocess.run([TERM_PROGRAM], stdin=stdin, stdout=out, stderr=subprocess.PIPE, text=True)
                    self.assertEqual(r.returncode, 2)
                    self.assertIn("bbstro-term: " + says, r.stderr)
                r = subprocess.run([TERM_PROGRAM], stdin=terminal, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True)
                self.assertEqual(r.returncode, 2)
                self.assertIn("standard output is a pipe", r.stderr)
                out.seek(0)
                self.assertEqual(out.read(), b"")
        finally:
            os.close(master)
            os.close(terminal)
        for bad, says in ((("--mode", "ascii"), "--mode"), (("--rate", "-1"), "--rate: Value -1 not in range"),
                          (("--rate", "fast"), "--rate"), (("--text", "glyphs"), "--text")):
            r = subprocess.run([TERM_PROGRAM, *bad], capture_output=True, text=True)
            self.assertEqual(r.returncode, 2, bad)
            self.assertIn(says, r.stderr)


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--inside":
        inside(sys.argv[2], sys.argv[3:])
        sys.exit(0)
    parser = argparse.ArgumentParser()
    parser.add_argument("--term", required=True)
    parser.add_argument("--finder", required=True)
    args, rest = parser.parse_known_args()
    TERM_PROGRAM, FINDER = args.term, args.finder
    if not shutil.which("tmux"):
        sys.exit("term_test.py: tmux is missing (make test installs it)")
    result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
