#!/usr/bin/env python3
"""window_test.py -- the real bbstro in a real window on a real X server (Xvfb).

Checks what a user meets: the window shows exactly a frame of the show, full-screen and
4:3; bare modifier keys do not end it; a key, a window close, the window destroyed or
killed by another client, SIGTERM, SIGINT and SIGHUP end it through the exit sequence
(status 1, the farewell bytes on stdout); a farewell that cannot be written is said on
stderr; with no display it says so on one line and exits 2 instead of running invisibly.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SHOW = WINDOWED = FINDER = None
FULL_SPEED = True  # an optimised build, which keeps the show's pace
DISPLAY = None
SCREEN = (1280, 1024)
xvfb = None


def start_xvfb():
    global xvfb, DISPLAY
    r, w = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
        pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    with os.fdopen(r, "rb") as f:
        while not number.endswith(b"\n"):
            chunk = f.read(1)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
    DISPLAY = ":" + number.decode().strip()
    # Until a client gets through: the first connection has been seen to fail otherwise.
    for _ in range(100):
        if subprocess.run(["xdotool", "getdisplaygeometry"], env=x_env(), capture_output=True).returncode == 0:
            return
        time.sleep(0.05)
    raise RuntimeError("Xvfb on %s accepts no client" % DISPLAY)


def x_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
    env["DISPLAY"] = DISPLAY
    # Leak checking (in the sanitizer build) stays on for the show, not for the system
    # libraries SDL loads.
    env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env.update(extra)
    return env


def xdotool(*args, check=True):
    return subprocess.run(["xdotool", *args], env=x_env(), capture_output=True, text=True, check=check)


class Show:
    """One run of bbstro on the test display."""

    def __init__(self, env=None, program=None, stdout=subprocess.PIPE, preexec_fn=None):
        self.proc = subprocess.Popen([program or SHOW], env=env or x_env(), stdout=stdout,
                                     stderr=subprocess.PIPE, preexec_fn=preexec_fn)
        self.window = None

    def wait_for_window(self, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            r = xdotool("search", "--name", "^bbstro$", check=False)
            if r.returncode == 0 and r.stdout.split():
                self.window = r.stdout.split()[0]
                time.sleep(0.7)  # a few frames in
                return self.window
            if self.proc.poll() is not None:
                raise AssertionError("bbstro ended early: %r" % (self.proc.communicate(),))
            time.sleep(0.1)
        raise AssertionError("no bbstro window appeared")

    def running_after(self, seconds):
        time.sleep(seconds)
        return self.proc.poll() is None

    def finish(self, timeout=10):
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
            raise AssertionError("bbstro did not end")
        return self.proc.returncode, out, err

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()


def farewell():
    return subprocess.run([FINDER, "--farewell"], capture_output=True, check=True).stdout


def own_lines(err):
    """The program's own lines on stderr: a sanitizer build's leak report (about the system's
    GL libraries, after them) is left off."""
    lines = []
    for line in err.decode(errors="replace").splitlines():
        if not line or line.startswith(("==", "--")):
            break
        lines.append(line)
    return lines


def screenshot_frame(tmp, window="root"):
    """The frame number the display (or one window) shows, or an assertion with the closest one."""
    last = None
    for _ in range(4):  # a screenshot taken while the window is being redrawn is retried
        shot = os.path.join(tmp, "shot.ppm")
        subprocess.run(["import", "-display", DISPLAY, "-window", window, "-depth", "8", "ppm:" + shot], check=True,
                       env=x_env())
        r = subprocess.run([FINDER, shot], capture_output=True, text=True)
        if r.returncode == 0:
            return int(r.stdout.split()[0])
        last = r.stdout + r.stderr
    raise AssertionError("the screen shows no frame of the show exactly: closest (frame, differing pixels): " + last)


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.shows = []
        self.wm = None

    def tearDown(self):
        for s in self.shows:
            s.kill()
        if self.wm:
            self.wm.terminate()
            self.wm.wait()
        shutil.rmtree(self.tmp)

    def start(self, **kw):
        s = Show(**kw)
        self.shows.append(s)
        return s

    def start_window_manager(self):
        self.wm = subprocess.Popen(["openbox"], env=x_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)

    def assert_ended_by_exit_sequence(self, show):
        status, out, err = show.finish()
        self.assertEqual(status, 1, err.decode(errors="replace"))
        self.assertEqual(out, farewell(), err.decode(errors="replace"))
        self.assertTrue(out.endswith(b" \n\r"))

    def test_window_shows_an_exact_frame_and_modifiers_do_not_end_it(self):
        show = self.start()
        window = show.wait_for_window()
        geometry = xdotool("getwindowgeometry", "--shell", window).stdout
        self.assertIn("WIDTH=%d" % SCREEN[0], geometry)
        self.assertIn("HEIGHT=%d" % SCREEN[1], geometry)
        first = screenshot_frame(self.tmp)
        self.assertGreaterEqual(first, 1)
        for key in ("shift", "Shift_R", "ctrl", "Control_R", "alt", "Super_L", "Caps_Lock", "Num_Lock"):
            xdotool("key", key)
        self.assertTrue(show.running_after(0.5), "a bare modifier ended the show")
        later = screenshot_frame(self.tmp)
        self.assertNotEqual(later, first, "the show is not animating")
        xdotool("key", "a")
        self.assert_ended_by_exit_sequence(show)

    def test_paced_to_thirty_frames_a_second(self):
        show = self.start()
        show.wait_for_window()
        t0 = time.monotonic()
        first = screenshot_frame(self.tmp)
        t0 = (t0 + time.monotonic()) / 2
        time.sleep(3)
        t1 = time.monotonic()
        last = screenshot_frame(self.tmp)
        t1 = (t1 + time.monotonic()) / 2
        rate = ((last - first) % 1920) / (t1 - t0)
        if FULL_SPEED:
            self.assertLess(abs(rate - 30), 5, "%.1f frames a second" % rate)
        else:  # a debugging or sanitizer build may be slower than the pace, never faster
            self.assertLess(rate, 35, "%.1f frames a second" % rate)
        xdotool("key", "space")
        self.assert_ended_by_exit_sequence(show)

    def test_sigterm_sigint_and_sighup_run_the_exit_sequence(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                show = self.start()
                show.wait_for_window()
                show.proc.send_signal(sig)
                self.assert_ended_by_exit_sequence(show)

    def test_window_close_runs_the_exit_sequence_and_full_screen_holds_under_a_window_manager(self):
        self.start_window_manager()
        show = self.start()
        window = show.wait_for_window()
        screenshot_frame(self.tmp)  # not clipped, not moved by the window manager
        xdotool("windowactivate", "--sync", window, "key", "alt+F4")
        self.assert_ended_by_exit_sequence(show)

    def test_window_destroyed_or_killed_by_another_client_runs_the_exit_sequence(self):
        # No window manager: nobody asks the show first, the window just goes (XDestroyWindow),
        # or the connection is cut (XKillClient).
        for how in ("windowclose", "windowkill"):
            with self.subTest(how=how):
                show = self.start()
                window = show.wait_for_window()
                xdotool(how, window)
                self.assert_ended_by_exit_sequence(show)

    def test_a_farewell_that_cannot_be_written_is_said_on_stderr(self):
        full = open("/dev/full", "wb")
        self.addCleanup(full.close)
        for case, kw, reason in (
                ("closed pipe", {}, "Broken pipe"),
                ("full device", {"stdout": full}, "No space left on device"),
                ("closed stdout", {"stdout": None, "preexec_fn": lambda: os.close(1)}, "standard output is closed")):
            with self.subTest(case=case):
                show = self.start(**kw)
                if case == "closed pipe":
                    show.proc.stdout.close()
                    show.proc.stdout = None
                show.wait_for_window()
                xdotool("key", "a")
                status, _, err = show.finish()
                self.assertEqual(status, 1, err)
                self.assertEqual(own_lines(err),
                                 ["bbstro: the farewell could not be written to standard output: " + reason])

    def test_windowed_build_opens_a_resizable_window_with_the_picture_letterboxed(self):
        show = self.start(program=WINDOWED)
        window = show.wait_for_window()
        geometry = xdotool("getwindowgeometry", "--shell", window).stdout
        self.assertIn("WIDTH=960", geometry)
        self.assertIn("HEIGHT=720", geometry)
        screenshot_frame(self.tmp, window)
        xdotool("windowsize", "--sync", window, "1000", "600")  # wider than 4:3: bars left and right
        time.sleep(0.3)
        screenshot_frame(self.tmp, window)
        xdotool("key", "--window", window, "Return")
        self.assert_ended_by_exit_sequence(show)

    def test_no_display_is_an_error_not_an_invisible_show(self):
        env = {k: v for k, v in x_env().items() if k not in ("DISPLAY",)}
        tail = " (bbstro-record writes the show to files without a display)"
        for extra, line in (({}, "cannot open a display: DISPLAY is not set"),
                            ({"SDL_VIDEODRIVER": "x11"}, "cannot open a display: DISPLAY is not set"),
                            ({"DISPLAY": ":4321"},
                             'cannot open display ":4321": no X server there accepted the connection')):
            with self.subTest(env=extra):
                show = self.start(env={**env, **extra})
                status, out, err = show.finish(timeout=10)
                self.assertEqual(status, 2)
                self.assertEqual(out, b"")
                self.assertEqual(own_lines(err), ["bbstro: " + line + tail])

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--show", required=True)
    parser.add_argument("--windowed", required=True)
    parser.add_argument("--frames", required=True)
    parser.add_argument("--build-type", default="Release")
    args, rest = parser.parse_known_args()
    SHOW, WINDOWED, FINDER = args.show, args.windowed, args.frames
    FULL_SPEED = args.build_type in ("Release", "RelWithDebInfo", "MinSizeRel")
    for tool in ("Xvfb", "xdotool", "import", "openbox"):
        if not shutil.which(tool):
            sys.exit("window_test.py: %s is missing (make test installs it)" % tool)
    start_xvfb()
    try:
        result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
    finally:
        xvfb.terminate()
        xvfb.wait()
    sys.exit(0 if result.wasSuccessful() else 1)
