#!/usr/bin/env python3
"""saver_test.py -- bbstro-saver as a screensaver daemon runs it, on a real X server (Xvfb).

Into a window another client made (--window-id, and --root through XSCREENSAVER_WINDOW):
the window shows exactly a frame of the show, 4:3 and letterboxed to its size with black
bars; keys and buttons sent to the window reach its owner and do not end the show;
SIGTERM ends it at once with no output, as the signal does; the window going away ends
it quietly too. A bad board's faults are drawn in the window instead of the show (and said
on stderr). Wrong ids are refused with a clear message.
"""
import argparse
import os
import signal
import subprocess
import sys
import time

import common
import xserver

SAVER = FINDER = FOREIGN = None
DISPLAY = None
xvfb = None


def start_xvfb():
    global xvfb, DISPLAY
    xvfb, DISPLAY = xserver.start_xvfb(1280, 1024)


def x_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW")}
    env["DISPLAY"] = DISPLAY
    env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env.update(extra)
    return env


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    return int(fields[1]), int(fields[2]), data[pos + 1:]


class ForeignWindow:
    """A window of another client, which hears its own keys and buttons."""

    def __init__(self, width, height):
        self.proc = subprocess.Popen([FOREIGN, str(width), str(height)], env=x_env(), stdout=subprocess.PIPE,
                                     text=True)
        self.id = self.proc.stdout.readline().strip()
        assert self.id.startswith("0x"), "bbstro-foreign-window made no window (%r)" % self.id

    def close(self):
        self.proc.kill()
        return self.proc.communicate()[0]


class SaverTest(common.ChildrenTestCase):
    def saver(self, *args, **env):
        p = subprocess.Popen([SAVER, *args], env=x_env(**env), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(p)
        time.sleep(1.0)  # a few frames in
        if p.poll() is not None:
            self.fail("bbstro-saver ended early: %r" % (p.communicate(),))
        return p

    def shot(self, window, board=None):
        """The frame the window shows exactly (of a board file's show, when one is given), after checking the bars
        around the 4:3 picture are black."""
        last = None
        for _ in range(4):  # a screenshot taken during a redraw is retried
            path = os.path.join(self.tmp, "shot.ppm")
            subprocess.run(["import", "-display", DISPLAY, "-window", window, "-depth", "8", "ppm:" + path],
                           check=True, env=x_env())
            width, height, rgb = read_ppm(path)
            scale = min(width / 320, height / 240)
            view_w, view_h = int(320 * scale), int(240 * scale)
            ox, oy = (width - view_w) // 2, (height - view_h) // 2
            bars = [(x, y) for y in range(0, height, 3) for x in range(0, width, 3)
                    if not (ox <= x < ox + view_w and oy <= y < oy + view_h)]
            lit = [(x, y) for x, y in bars if rgb[(y * width + x) * 3:(y * width + x) * 3 + 3] != b"\0\0\0"]
            self.assertEqual(lit[:5], [], "the bars around the picture are black")
            r = subprocess.run([FINDER, *(["--board", board] if board else []), path], capture_output=True, text=True)
            if r.returncode == 0:
                return int(r.stdout.split()[0])
            last = r.stdout + r.stderr
        raise AssertionError("the window shows no frame of the show exactly: closest (frame, differing): " + last)

    def terminate(self, p):
        """SIGTERM; returns how long the program took to end, in seconds."""
        start = time.monotonic()
        p.send_signal(signal.SIGTERM)
        p.wait(timeout=10)
        took = time.monotonic() - start
        out, err = p.communicate()
        self.assertEqual((p.returncode, out, err), (-signal.SIGTERM, b"", b""), "ends quietly, of the signal")
        return took

    def test_draws_an_exact_frame_letterboxed_into_a_foreign_window(self):
        # Wider than 4:3 (bars left and right) and taller (bars above and below), neither
        # a whole multiple of the picture.
        for width, height in ((640, 400), (480, 480)):
            with self.subTest(size=(width, height)):
                owner = ForeignWindow(width, height)
                p = self.saver("--window-id", owner.id)
                first = self.shot(owner.id)
                xserver.assert_changes(lambda: self.shot(owner.id), first, "the show does not run")
                self.terminate(p)
                owner.close()

    def test_a_board_file_is_drawn_exactly_and_a_bad_ones_faults_are_drawn_instead_of_the_show(self):
        board, bad = os.path.join(self.tmp, "board.toml"), os.path.join(self.tmp, "bad.toml")
        with open(board, "w", encoding="utf-8") as f:
            f.write('name = "SAVER"\nmore_1 = ["A", "B", "C"]\n[page_a]\nline_5 = "\u2591\u2592\u2593 all night \u2593\u2592\u2591"\n')
        with open(bad, "w", encoding="utf-8") as f:
            f.write('more_1 = ["A", "B"]\n')
        owner = ForeignWindow(640, 400)
        p = self.saver("--window-id", owner.id, "--board", board)
        self.shot(owner.id, board=board)
        self.terminate(p)
        # Under XScreenSaver nobody reads stderr: the window shows the faults, until the
        # daemon ends the hack as it ends the show. (A window wider than the text screen's
        # 640 pixels, for every pixel of it to be seen.)
        owner.close()
        owner = ForeignWindow(960, 720)
        p = subprocess.Popen([SAVER, "--window-id", owner.id, "--board", bad], env=x_env(), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        self.procs.append(p)
        last = None
        for _ in range(20):
            time.sleep(0.3)
            path = os.path.join(self.tmp, "faults.ppm")
            subprocess.run(["import", "-display", DISPLAY, "-window", owner.id, "-depth", "8", "ppm:" + path],
                           check=True, env=x_env())
            r = subprocess.run([FINDER, "--faults-screen", bad, path], capture_output=True, text=True)
            if r.returncode == 0:
                break
            last = r.stdout + r.stderr
        self.assertEqual(r.returncode, 0, "the window does not show the faults: differing (pixels, bars): %s" % last)
        p.send_signal(signal.SIGTERM)
        out, err = p.communicate(timeout=10)
        self.assertEqual((p.returncode, out, err), (-signal.SIGTERM, b"",
                                                    (bad + ":1: more_1: second page line 13 takes 3 names, not 2\n")
                                                    .encode()))
        owner.close()

    def test_follows_the_window_when_its_owner_resizes_it(self):
        owner = ForeignWindow(640, 400)
        p = self.saver("--window-id", owner.id)
        self.shot(owner.id)
        subprocess.run(["xdotool", "windowsize", owner.id, "400", "500"], env=x_env(), check=True)
        time.sleep(0.5)
        width, height = self.window_size(owner.id)
        self.assertEqual((width, height), (400, 500))
        self.shot(owner.id)  # letterboxed to 400x500 now: bars above and below
        self.terminate(p)
        owner.close()

    def window_size(self, window):
        r = subprocess.run(["xdotool", "getwindowgeometry", window], env=x_env(), capture_output=True, text=True,
                           check=True)
        size = r.stdout.split("Geometry:")[1].split()[0]
        return tuple(int(v) for v in size.split("x"))

    def test_window_id_in_decimal_draws_into_the_same_window(self):
        owner = ForeignWindow(400, 300)
        p = self.saver("--window-id", str(int(owner.id, 16)))
        self.shot(owner.id)
        self.terminate(p)
        owner.close()

    def test_root_draws_into_the_window_xscreensaver_names(self):
        owner = ForeignWindow(400, 300)
        p = self.saver("--root", XSCREENSAVER_WINDOW=owner.id)
        self.shot(owner.id)
        self.terminate(p)
        owner.close()

    def test_keys_and_buttons_are_the_owners_and_do_not_end_it(self):
        owner = ForeignWindow(640, 480)
        p = self.saver("--window-id", owner.id)
        subprocess.run(["xdotool", "mousemove", "100", "100"], env=x_env(), check=True)
        for action in (["key", "--window", owner.id, "space"], ["key", "Return"], ["click", "1"]):
            subprocess.run(["xdotool", *action], env=x_env(), check=True)
        time.sleep(0.5)
        self.assertIsNone(p.poll(), "a key or a button ended the screensaver")
        self.shot(owner.id)
        self.terminate(p)
        heard = owner.close().split()
        self.assertEqual(heard.count("key"), 2, heard)
        self.assertEqual(heard.count("button"), 1, heard)

    def test_sigterm_ends_it_at_once(self):
        owner = ForeignWindow(640, 480)
        times = []
        for _ in range(3):
            times.append(self.terminate(self.saver("--window-id", owner.id)))
        owner.close()
        print("SIGTERM to exit, ms: %s" % ", ".join("%.1f" % (t * 1000) for t in times))
        # At once is a frame or two (a frame is 33 ms); the bound only catches a hang.
        self.assertLess(min(times), 2.0)

    def test_the_window_going_away_ends_it_quietly(self):
        owner = ForeignWindow(640, 480)
        p = self.saver("--window-id", owner.id)
        owner.close()  # its connection closes, and the server destroys the window
        out, err = p.communicate(timeout=10)
        self.assertEqual((p.returncode, out, err), (0, b"", b""))

    def test_own_window_when_no_window_is_given(self):
        p = self.saver()
        r = subprocess.run(["xdotool", "search", "--name", "^bbstro-saver$"], env=x_env(), capture_output=True,
                           text=True)
        window = r.stdout.split()[0]
        self.shot(window)
        self.terminate(p)

    def test_wrong_windows_are_refused(self):
        cases = [
            (["--window-id", "0x7ffffff0"], {}, "no window 0x7ffffff0"),
            (["--window-id", "twelve"], {}, "--window-id twelve is not an X window id"),
            (["--window-id", "0x10zz"], {}, "--window-id 0x10zz is not an X window id"),  # not read as 0x10
            (["--window-id", "0"], {}, "--window-id 0 is not an X window id"),  # not a window of its own
            (["--window-id", ""], {}, "--window-id '' is not an X window id"),  # nor is an empty one
            (["--window-id="], {}, "--window-id"),
            (["--root", "--window-id", ""], {}, "give one"),
            (["--root"], {}, "XSCREENSAVER_WINDOW is not set"),
            (["--root"], {"XSCREENSAVER_WINDOW": "0xZZ"}, "XSCREENSAVER_WINDOW=0xZZ is not an X window id"),
            (["--root", "--window-id", "0x10"], {}, "give one"),
            (["--window-id", "0x10"], {"DISPLAY": ""}, "no X display"),
        ]
        for args, env, says in cases:
            with self.subTest(args=args, env=env):
                r = subprocess.run([SAVER, *args], env=x_env(**env), capture_output=True, text=True, timeout=20)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(says, r.stderr)
                self.assertEqual(r.stdout, "")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--saver", required=True)
    parser.add_argument("--frames", required=True)
    parser.add_argument("--foreign-window", required=True)
    args, rest = parser.parse_known_args()
    SAVER, FINDER, FOREIGN = args.saver, args.frames, args.foreign_window
    xserver.require_tools("saver_test.py", ("Xvfb", "xdotool", "import"))
    xserver.run_tests(start_xvfb, lambda: xserver.stop_xvfb(xvfb), rest)
