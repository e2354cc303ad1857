#!/usr/bin/env python3
"""window_test.py -- the real bbstro in a real window on a real X server (Xvfb).

Checks what a user meets: the window shows exactly a frame of the show, full-screen and
4:3 on black bars, and in a resizable window at several sizes, after resizes and exposes,
on both presentation paths (each forced; the automatic choice takes the framebuffer on
Xvfb, which has no GPU); the unpaced build runs; bare modifier keys, left and right, on
two keyboard layouts, do not end it; a key, a window close, the window destroyed or
killed by another client, SIGTERM, SIGINT and SIGHUP end it through the exit sequence
(status 1, the farewell bytes on stdout); a farewell that cannot be written is said on
stderr; with no display it says so on one line and exits 2 instead of running invisibly; a
board file (--board, dropped on it, or found in the user's configuration) is shown exactly,
and a bad one, a bad option or a file that is not a board's is refused before any window.
With --farewell-screen the window becomes, after the key, exactly the 80x25 text screen
holding the farewell, on both paths, until a key (not a bare modifier), a click, closing
the window or the time; a signal during the show still ends it at once; bad options
exit 2.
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

import xserver

SHOW = WINDOWED = UNPACED = FINDER = None
PATHS = ("framebuffer", "renderer")  # BBSTRO_PRESENTATION values
FULL_SPEED = True  # an optimised build, which keeps the show's pace
DISPLAY = None
SCREEN = (1280, 1024)
xvfb = None


def start_xvfb():
    global xvfb, DISPLAY
    # -noreset: between two shows the server has no client, and an X server resets then,
    # refusing the next show's connection while it does.
    xvfb, DISPLAY = xserver.start_xvfb(*SCREEN, "-noreset")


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


def press_in(window, key):
    """A key sent to the window. xdotool sends it through XTEST when the window has the
    focus; the show may then end, and its window go, between the key's press and release,
    and xdotool stops with an error before the release: the key would stay down (and
    repeat into every later show on this server) without the release sent here."""
    xdotool("key", "--window", window, key, check=False)
    xdotool("keyup", key, check=False)


class Show:
    """One run of bbstro on the test display."""

    def __init__(self, env=None, program=None, stdout=subprocess.PIPE, preexec_fn=None, args=()):
        def prepare():
            # A test run started in the background (`make test &`) has SIGINT ignored, and a
            # program keeps an ignored SIGINT ignored: the show starts as from a terminal.
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            if preexec_fn:
                preexec_fn()
        self.proc = subprocess.Popen([program or SHOW, *args], env=env or x_env(), stdout=stdout,
                                     stderr=subprocess.PIPE, preexec_fn=prepare)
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


def farewell(board=None):
    return subprocess.run([FINDER, *(["--board", board] if board else []), "--farewell"], capture_output=True,
                          check=True).stdout


def own_lines(err):
    """The program's own lines on stderr: a sanitizer build's leak report (about the system's
    GL libraries, after them) is left off."""
    lines = []
    for line in err.decode(errors="replace").splitlines():
        if not line or line.startswith(("==", "--")):
            break
        lines.append(line)
    return lines


def screenshot_frame(tmp, window="root", board=None, timed=False):
    """The frame number the display (or one window) shows, on black bars, or an assertion with the closest one
    (of the show of a board file, when one is given). With `timed`, (frame, when): the middle of the
    screenshot that showed it, on the monotonic clock."""
    last = None
    for _ in range(4):  # a screenshot taken while the window is being redrawn is retried
        shot = os.path.join(tmp, "shot.ppm")
        before = time.monotonic()
        subprocess.run(["import", "-display", DISPLAY, "-window", window, "-depth", "8", "ppm:" + shot], check=True,
                       env=x_env())
        when = (before + time.monotonic()) / 2
        r = subprocess.run([FINDER, *(["--board", board] if board else []), "--black-bars", shot],
                           capture_output=True, text=True)
        if r.returncode == 0:
            frame = int(r.stdout.split()[0])
            return (frame, when) if timed else frame
        last = r.stdout + r.stderr
    raise AssertionError("the screen shows no frame of the show exactly: closest (frame, differing pixels): " + last)


def screenshot_text_screen(tmp, faults_of=None):
    """Asserts that the display shows exactly the text screen with the farewell (with
    faults_of: with the faults of that board file)."""
    last = None
    for _ in range(10):
        shot = os.path.join(tmp, "text.ppm")
        subprocess.run(["import", "-display", DISPLAY, "-window", "root", "-depth", "8", "ppm:" + shot], check=True,
                       env=x_env())
        r = subprocess.run([FINDER, *(["--faults-screen", faults_of] if faults_of else ["--text-screen"]), shot],
                           capture_output=True, text=True)
        if r.returncode == 0:
            return
        last = r.stdout + r.stderr
        time.sleep(0.2)
    raise AssertionError("the screen does not show the %s text screen: differing (pixels, bar pixels): %s"
                         % ("faults'" if faults_of else "farewell's", last))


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
        for s in self.shows:  # one show at a time: an earlier one of a failed subtest goes
            s.kill()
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

    def test_full_screen_window_shows_an_exact_frame_on_either_path(self):
        for path in PATHS:
            with self.subTest(path=path):
                show = self.start(env=x_env(BBSTRO_PRESENTATION=path))
                window = show.wait_for_window()
                geometry = xdotool("getwindowgeometry", "--shell", window).stdout
                self.assertIn("WIDTH=%d" % SCREEN[0], geometry)
                self.assertIn("HEIGHT=%d" % SCREEN[1], geometry)
                first = screenshot_frame(self.tmp)
                self.assertGreaterEqual(first, 1)
                xserver.assert_changes(lambda: screenshot_frame(self.tmp), first, "the show is not animating")
                xdotool("key", "a")
                self.assert_ended_by_exit_sequence(show)

    def test_farewell_screen_shows_the_farewell_until_a_key_a_click_or_the_time_is_up(self):
        for path in PATHS:
            with self.subTest(path=path, ends_by="a key"):
                show = self.start(env=x_env(BBSTRO_PRESENTATION=path), args=["--farewell-screen"])
                show.wait_for_window()
                xdotool("key", "a")
                screenshot_text_screen(self.tmp)
                for key in ("shift", "ctrl", "alt"):
                    xdotool("key", key)
                self.assertTrue(show.running_after(0.5), "the text screen went without a keystroke")
                xdotool("key", "b")
                self.assert_ended_by_exit_sequence(show)
        with self.subTest(ends_by="a click"):
            show = self.start(args=["--farewell-screen"])
            show.wait_for_window()
            xdotool("key", "a")
            screenshot_text_screen(self.tmp)
            xdotool("click", "1")
            self.assert_ended_by_exit_sequence(show)
        with self.subTest(ends_by="closing the window"):
            self.start_window_manager()
            show = self.start(args=["--farewell-screen"])
            window = show.wait_for_window()
            xdotool("key", "a")
            screenshot_text_screen(self.tmp)
            xdotool("windowactivate", "--sync", window, "key", "alt+F4")
            self.assert_ended_by_exit_sequence(show)
            self.wm.terminate()
            self.wm.wait()
            self.wm = None
        with self.subTest(ends_by="the time"):
            show = self.start(args=["--farewell-screen", "--farewell-seconds", "2"])
            show.wait_for_window()
            xdotool("key", "a")
            screenshot_text_screen(self.tmp)
            self.assert_ended_by_exit_sequence(show)
        with self.subTest(ends_by="SIGTERM, at once, with no text screen"):
            show = self.start(args=["--farewell-screen"])
            show.wait_for_window()
            show.proc.send_signal(signal.SIGTERM)
            status, out, _ = show.finish(timeout=3)
            self.assertEqual((status, out), (1, farewell()))
        with self.subTest(ends_by="a key, as today, without the option"):
            show = self.start(args=["--no-farewell-screen"])
            show.wait_for_window()
            xdotool("key", "a")
            status, out, _ = show.finish(timeout=3)
            self.assertEqual((status, out), (1, farewell()))

    def test_bad_options_are_refused_and_help_is_given(self):
        for args, wanted in ((["--farewell-seconds", "0"], "--farewell-seconds"),
                             (["--farewell-seconds", "3601"], "--farewell-seconds"),
                             (["--farewell-screen", "--no-farewell-screen"], "excludes"),
                             (["--fullscreen"], "--fullscreen")):
            with self.subTest(args=args):
                status, out, err = self.start(args=args).finish()
                self.assertEqual((status, out), (2, b""))
                self.assertIn(wanted, err.decode())
                self.assertIn("see bbstro --help", err.decode())
        status, out, _ = self.start(args=["--help"]).finish()
        self.assertEqual(status, 0)
        self.assertIn(b"--farewell-screen", out)

    def test_a_board_file_is_shown_exactly_named_or_found_and_a_bad_one_opens_no_window(self):
        board = os.path.join(self.tmp, "board.toml")
        with open(board, "w", encoding="utf-8") as f:
            f.write('name = "F\u00f6rde"\npage_a.line_4 = "\u2554\u2550 GeRmAnY \u2550\u2557"\n'
                    'world_hq = ["ONE", "TWO"]\nfarewell_3 = "Seen on a real window"\n')
        own = farewell(board)
        self.assertTrue(own.startswith(b".Foerde BBS [1] "), own)
        config = os.path.join(self.tmp, "config")
        os.makedirs(os.path.join(config, "bbstro"))
        shutil.copy(board, os.path.join(config, "bbstro", "board.toml"))
        for how, args, env in (("--board", ["--board", board], x_env()), ("dropped", [board], x_env()),
                               ("found", [], x_env(XDG_CONFIG_HOME=config))):
            with self.subTest(how=how):
                show = self.start(args=args, env=env)
                show.wait_for_window()
                screenshot_frame(self.tmp, board=board)  # exactly a frame of that board's show
                xdotool("key", "a")
                status, out, err = show.finish()
                self.assertEqual(status, 1, err)
                self.assertEqual(out, own)
        bad = os.path.join(self.tmp, "bad.toml")
        with open(bad, "w", encoding="utf-8") as f:
            f.write('name = "x"\ndial_1 = "+00$1"\nnmae = "y"\n')
        for args, status, lines in (
                (["--board", bad], 2, [bad + ":2: dial_1: may not contain \"$\": the farewell text ends at the first "
                                       "\"$\"", bad + ":3: nmae: there is no such key (did you mean name?)"]),
                (["--board", self.tmp], 2, [self.tmp + ": a directory, not a board file"]),
                (["--bogus"], 2, ["bbstro: The following argument was not expected: --bogus (see bbstro --help)"]),
                (["notes.txt"], 2, ["bbstro: notes.txt: not a board file (a board file's name ends in .toml; see "
                                    "bbstro --help)"])):
            with self.subTest(args=args):
                show = self.start(args=args)
                code, out, err = show.finish()
                self.assertEqual((code, out), (status, b""))
                self.assertEqual(own_lines(err), lines)
                r = xdotool("search", "--name", "^bbstro$", check=False)
                self.assertEqual(r.stdout.split(), [], "a window was opened")
        for args, first in ((["--help"], "Shows the board's advertisement"), (["--version"], "bbstro 1.0")):
            r = subprocess.run([SHOW, *args], capture_output=True, text=True, env=x_env(), timeout=10)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertTrue(r.stdout.startswith(first), r.stdout)

    def test_a_bad_board_started_from_the_desktop_menu_shows_its_faults_until_a_key_or_the_time(self):
        # The desktop entry's own command line, with the program's path for its name.
        entry = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                             "io.github.bbstro.bbstro.desktop.in")
        with open(entry, encoding="utf-8") as f:
            exec_line = next(line for line in f if line.startswith("Exec="))[len("Exec="):].split()
        self.assertEqual(exec_line[0], "bbstro")
        config = os.path.join(self.tmp, "config")
        os.makedirs(os.path.join(config, "bbstro"))
        bad = os.path.join(config, "bbstro", "board.toml")
        with open(bad, "w", encoding="utf-8") as f:
            f.write('name = "x"\ndial_1 = "+00$1"\nnmae = "y"\n')
        for ends_by in ("key", "time"):
            with self.subTest(ends_by=ends_by):
                extra = ["--farewell-seconds", "2"] if ends_by == "time" else []
                show = self.start(args=[*exec_line[1:], *extra], env=x_env(XDG_CONFIG_HOME=config))
                show.wait_for_window()
                screenshot_text_screen(self.tmp, faults_of=bad)
                if ends_by == "key":
                    self.assertTrue(show.running_after(0.5), "the faults' screen went by itself")
                    xdotool("key", "a")
                status, out, err = show.finish()
                self.assertEqual((status, out), (2, b""))
                self.assertEqual(own_lines(err)[0], bad + ':2: dial_1: may not contain "$": the farewell text '
                                 'ends at the first "$"')

    def test_automatic_choice_takes_the_framebuffer_without_a_gpu_and_a_bad_choice_is_refused(self):
        show = self.start(env=x_env(BBSTRO_PRESENTATION="auto"))
        show.wait_for_window()
        screenshot_frame(self.tmp)
        xdotool("key", "a")
        status, out, err = show.finish()
        self.assertEqual((status, out), (1, farewell()))
        self.assertEqual(own_lines(err), ["bbstro: presenting through the framebuffer (x11, no GPU: the X server "
                                          "offers no direct rendering)"])
        status, out, err = self.start(env=x_env(BBSTRO_PRESENTATION="gpu")).finish()
        self.assertEqual((status, out), (2, b""))
        self.assertEqual(own_lines(err), ['bbstro: BBSTRO_PRESENTATION="gpu": use renderer, framebuffer or auto'])

    def test_bare_modifiers_left_and_right_do_not_end_it_on_either_layout(self):
        # On a German layout the right Alt key is AltGr (ISO_Level3_Shift); Mode_switch and
        # ISO_Level3_Shift are keys of their own on both.
        keys = ("Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Alt_R", "Super_L", "Super_R",
                "ISO_Level3_Shift", "Mode_switch", "Caps_Lock", "Num_Lock", "Scroll_Lock")
        show = self.start()
        show.wait_for_window()
        try:
            for layout in ("us", "de"):
                subprocess.run(["setxkbmap", "-display", DISPLAY, "-layout", layout], check=True, env=x_env())
                time.sleep(0.2)
                for key in keys:
                    with self.subTest(layout=layout, key=key):
                        xdotool("key", key)
                        self.assertTrue(show.running_after(0.15), "a bare %s ended the show" % key)
                for key in ("Caps_Lock", "Num_Lock"):  # back as they were
                    xdotool("key", key)
        finally:
            subprocess.run(["setxkbmap", "-display", DISPLAY, "-layout", "us"], check=True, env=x_env())
        xdotool("key", "a")
        self.assert_ended_by_exit_sequence(show)

    def test_paced_to_thirty_frames_a_second(self):
        show = self.start()
        show.wait_for_window()
        # Timed by the screenshots themselves: one taken during a redraw is taken again.
        first, t0 = screenshot_frame(self.tmp, timed=True)
        time.sleep(3)
        last, t1 = screenshot_frame(self.tmp, timed=True)
        rate = ((last - first) % 1920) / (t1 - t0)
        # Never faster than the pace; slower when the machine is busy, so below it only a rate
        # far off (half the pace) fails an optimised build. The schedule itself is pinned
        # with an injected clock in the unit tests.
        self.assertLess(rate, 35, "%.1f frames a second" % rate)
        self.assertGreater(rate, 15 if FULL_SPEED else 0, "%.1f frames a second" % rate)
        xdotool("key", "space")
        self.assert_ended_by_exit_sequence(show)

    def test_seconds_end_the_show_as_a_key_would_and_a_bad_value_opens_no_window(self):
        show = self.start(args=["--seconds", "2"])
        show.wait_for_window()
        screenshot_frame(self.tmp)
        self.assert_ended_by_exit_sequence(show)  # no key sent
        for value in ("0", "x", "-3"):
            with self.subTest(value=value):
                code, out, err = self.start(args=["--seconds", value]).finish()
                self.assertEqual((code, out), (2, b""))
                self.assertTrue(own_lines(err)[0].startswith("bbstro: --seconds: "), err)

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

    def test_windowed_build_letterboxes_exactly_at_every_size_after_resizes_and_exposes_on_either_path(self):
        for path in PATHS:
            with self.subTest(path=path):
                show = self.start(program=WINDOWED, env=x_env(BBSTRO_PRESENTATION=path))
                window = show.wait_for_window()
                geometry = xdotool("getwindowgeometry", "--shell", window).stdout
                self.assertIn("WIDTH=960", geometry)
                self.assertIn("HEIGHT=720", geometry)
                screenshot_frame(self.tmp, window)
                xdotool("windowmove", "--sync", window, "0", "0")  # room for the largest size
                # Wider than 4:3 (bars left and right), taller (above and below), odd sizes, and
                # back from a window too small to show every pixel (nearest-pixel scaling down
                # drops some: it is shown, not checked).
                for size in ((1000, 600), (641, 481), (400, 700), (203, 97), (1278, 1000), (960, 720)):
                    xdotool("windowsize", "--sync", window, str(size[0]), str(size[1]))
                    time.sleep(0.3)
                    if size[0] < 320 or size[1] < 240:
                        self.assertTrue(show.running_after(0.2))
                        continue
                    try:
                        screenshot_frame(self.tmp, window)
                    except AssertionError as e:
                        raise AssertionError("at %dx%d: %s" % (size[0], size[1], e))
                # Unmapped and mapped again: the window's contents are gone and must be redrawn,
                # bars too.
                xdotool("windowunmap", "--sync", window)
                xdotool("windowmap", "--sync", window)
                time.sleep(0.3)
                screenshot_frame(self.tmp, window)
                press_in(window, "Return")
                self.assert_ended_by_exit_sequence(show)

    def test_unpaced_build_runs(self):
        show = self.start(program=UNPACED)
        window = show.wait_for_window()
        first = screenshot_frame(self.tmp, window)
        xserver.assert_changes(lambda: screenshot_frame(self.tmp, window), first, "the show is not animating")
        press_in(window, "Return")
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
    parser.add_argument("--unpaced", required=True)
    parser.add_argument("--frames", required=True)
    parser.add_argument("--build-type", default="Release")
    args, rest = parser.parse_known_args()
    SHOW, WINDOWED, UNPACED, FINDER = args.show, args.windowed, args.unpaced, args.frames
    FULL_SPEED = args.build_type in ("Release", "RelWithDebInfo", "MinSizeRel")
    xserver.require_tools("window_test.py", ("Xvfb", "xdotool", "import", "openbox", "setxkbmap"))
    xserver.run_tests(start_xvfb, lambda: xserver.stop_xvfb(xvfb), rest)
