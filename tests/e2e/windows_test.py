#!/usr/bin/env python3
"""windows_test.py -- the Windows programs, as shipped in the zip, under wine.

Checks what a Windows user meets, against the Linux build: the zip holds the programs and
the screensaver, README.txt and the licences, and no DLL is needed; each exe is a console
program (the screensaver a windowed one) and carries the icon cut from the show, a
DPI-aware manifest and version information. With --farewell-screen the window becomes
exactly the text screen with the farewell until a key or the time. bbstro.scr /s (-s, /S)
shows exact frames full-screen and ends quietly on a key, a click or a move (not on a
shake of two pixels); /p HWND (/p:HWND, /P HWND) draws an exact letterboxed frame into a
window another program made and ends when that window goes; /c and no argument say so
in a message box; other arguments are refused. bbstro-record.exe refuses device names
(CON, nul.gif, com1.gif...), a file or old frame held open by another program and names
too long, before recording, and leaves nothing behind; non-ASCII names are right on disk
and in messages, on a console (wine's, on a terminal) as to a pipe.
bbstro.exe shows exactly a frame of the show in a real window (wine's own Windows display
driver on Xvfb, with a window manager); a bare modifier does not end it; a key, closing the
window and Ctrl+C do, with exit status 1 and the farewell byte for byte. bbstro-record.exe
writes the same GIF, PNG, WebP, raw and RGB bytes as the Linux bbstro-record for the same
arguments, to a file (replacing an old one) and to standard output; a full disk, Ctrl+C
and a read-only directory leave the old file and no temporary one, and Ctrl+C ends with its
status even when the machine is slow (the recorder under strace). The core's unit tests,
cross-built, run under wine too, so that a difference of the Windows C runtime shows where
it starts.

The wine prefix is made once (wineboot, a few seconds) and kept under build/. The cases
run in two parts (--part console, --part desktop), which share the prefix: the desktop
part runs alone, so the two never run at once.
"""
import argparse
import os
import pty
import pwd
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import common
import xserver

ZIP = UNIT_TESTS = ICON = RECORD = FINDER = PREFIX = WINE = HELPER = None
PROGRAMS = None  # the unpacked zip's folder
DISPLAY = None
SCREEN = (1280, 1024)
xvfb = None


def find_wine():
    for name in ("wine64", "wine"):
        if shutil.which(name):
            return shutil.which(name)
    for path in ("/usr/lib/wine/wine64", "/usr/lib/wine/wine"):
        if os.access(path, os.X_OK):
            return path
    sys.exit("windows_test.py: wine64 is missing (make test installs it)")


def wine_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
    env.update(WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    if DISPLAY:
        env["DISPLAY"] = DISPLAY
    env.update(extra)
    return env


def wineserver_path():
    server = os.path.join(os.path.dirname(os.path.realpath(WINE)), "wineserver")
    return server if os.access(server, os.X_OK) else shutil.which("wineserver") or "wineserver"


def wineserver(*args):
    subprocess.run([wineserver_path(), *args], env=wine_env(), check=False)


def make_prefix():
    """A wine prefix of our own, made once; a half-made one is made again."""
    ready = os.path.join(PREFIX, ".bbstro-ready")
    if os.path.exists(ready):
        return
    shutil.rmtree(PREFIX, ignore_errors=True)
    os.makedirs(os.path.dirname(PREFIX), exist_ok=True)
    subprocess.run([WINE, "wineboot", "-i"], env=wine_env(DISPLAY=""), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    wineserver("-w")
    open(ready, "w").close()


def start_xvfb():
    global xvfb, DISPLAY
    xvfb, DISPLAY = xserver.start_xvfb(*SCREEN)


def xdotool(*args, check=True):
    return subprocess.run(["xdotool", *args], env=wine_env(), capture_output=True, text=True, check=check)


def exe(name):
    return os.path.join(PROGRAMS, name)


def slurp(path):
    with open(path, "rb") as f:
        return f.read()


def tree(path):
    """Every file under path, by relative name, with its bytes."""
    found = {}
    for base, _, files in os.walk(path):
        for f in files:
            full = os.path.join(base, f)
            found[os.path.relpath(full, path)] = slurp(full)
    return found


def icon_images(path):
    """(size, bytes) of each image in a .ico file."""
    ico = slurp(path)
    _, kind, count = struct.unpack("<HHH", ico[:6])
    assert kind == 1 and count > 0, path
    images = []
    for i in range(count):
        width, _, _, _, _, _, size, offset = struct.unpack("<BBBBHHII", ico[6 + 16 * i:22 + 16 * i])
        images.append((width or 256, ico[offset:offset + size]))
    return images


def file_size_limit(limit):
    """For a child: a file size limit (writes past it fail as on a full disk). SIGXFSZ is
    ignored so that the write fails instead of the signal killing wine."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


# The cases of no window (the zip, the unit tests, bbstro-record.exe and the files it
# leaves): `--part console` runs these, which wait on wine more than they work and hold up
# no screen, beside other tests; `--part desktop` the rest, alone on the machine, as keys,
# pointer moves and screenshots are timed.
CONSOLE_CASES = {
    "test_zip_holds_the_programs_and_texts_and_the_exes_need_no_dll_and_carry_their_resources",
    "test_unit_tests_of_the_core_pass_under_wine",
    "test_recordings_are_byte_identical_to_the_linux_build",
    "test_streams_to_standard_output_are_byte_identical",
    "test_a_full_disk_or_ctrl_c_leaves_the_old_file_and_no_temporary",
    "test_ctrl_c_keeps_its_status_when_a_thread_is_slow_to_end",
    "test_a_directory_nobody_may_write_in_leaves_the_old_file",
    "test_device_names_are_refused_by_name_before_recording_and_nul_discards",
    "test_non_ascii_names_are_right_on_disk_and_in_messages",
    "test_a_file_held_open_or_a_name_too_long_is_refused_before_recording_and_leaves_nothing",
    "test_a_frame_held_open_in_an_old_folder_of_frames_is_refused_and_leaves_nothing",
}


class WindowsTest(common.ChildrenTestCase):
    def dir(self, name):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, exist_ok=True)
        return path

    def test_zip_holds_the_programs_and_texts_and_the_exes_need_no_dll_and_carry_their_resources(self):
        with zipfile.ZipFile(ZIP) as z:
            names = sorted(n.split("/", 1)[1] for n in z.namelist() if not n.endswith("/"))
        for wanted in ("bbstro.exe", "bbstro-record.exe", "bbstro.scr", "README.txt", "board-keys.txt", "LICENSE.txt",
                       "licences/SDL2.txt", "licences/giflib.txt", "licences/libpng.txt", "licences/libwebp.txt", "licences/zlib.txt",
                       "licences/font-SDL2_gfx.txt", "licences/mingw-w64.txt"):
            self.assertIn(wanted, names)
        self.assertEqual([n for n in names if n.lower().endswith(".dll")], [])
        self.assertIn(b"\r\n", slurp(exe("README.txt")))  # for Notepad
        # Every key of a board file, beside it: board.toml(5) as plain text.
        keys = slurp(exe("board-keys.txt")).decode("utf-8")
        self.assertIn("\r\n", keys)
        self.assertNotIn("\b", keys)  # no overstrike
        for key in ("farewell_name", "page_a.line_12", "polish_hq_1", "more_1", "author", "%APPDATA%\\bbstro"):
            self.assertIn(key, keys)
        self.assertIn(b"winpthreads", slurp(exe("licences/mingw-w64.txt")))  # the runtime linked in
        for program, subsystem in (("bbstro.exe", r"00000003\s+\(Windows CUI\)"),  # console programs
                                   ("bbstro-record.exe", r"00000003\s+\(Windows CUI\)"),
                                   ("bbstro.scr", r"00000002\s+\(Windows GUI\)")):  # no console flashes up
            with self.subTest(program=program):
                dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe(program)], capture_output=True,
                                      text=True, check=True).stdout
                self.assertRegex(dump, r"Subsystem\s+" + subsystem)
                dlls = {l.split(":", 1)[1].strip().lower() for l in dump.splitlines() if "DLL Name:" in l}
                # Only Windows' own: no SDL2.dll, no libstdc++/libgcc/winpthread.
                self.assertFalse({d for d in dlls if "sdl" in d or d.startswith("lib")}, dlls)
                data = slurp(exe(program))
                for size, image in icon_images(ICON):
                    self.assertIn(image, data, "the %dx%d icon" % (size, size))
                self.assertIn("PerMonitorV2".encode(), data)  # the manifest
                self.assertIn("FileDescription".encode("utf-16-le"), data)  # the version information

    def test_unit_tests_of_the_core_pass_under_wine(self):
        r = subprocess.run([WINE, UNIT_TESTS, "--gtest_brief=1"], env=wine_env(), capture_output=True, text=True,
                           timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout[-4000:] + r.stderr[-2000:])

    def start_show(self, *args, cwd=None):
        """bbstro.exe on the test display, under a window manager (without one, wine takes
        seconds to destroy a window); returns the process and its window."""
        if not any(p.args == ["openbox"] for p in self.procs):
            self.procs.append(subprocess.Popen(["openbox"], env=wine_env(), stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
            time.sleep(1.0)
        show = subprocess.Popen([WINE, exe("bbstro.exe"), *args], env=wine_env(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, cwd=cwd or self.tmp)
        self.procs.append(show)
        end = time.time() + 60
        while time.time() < end:
            r = xdotool("search", "--name", "^bbstro$", check=False)
            if r.returncode == 0 and r.stdout.split():
                time.sleep(1.0)  # a few frames in
                return show, r.stdout.split()[0]
            if show.poll() is not None:
                self.fail("bbstro.exe ended early: %r" % (show.communicate(),))
            time.sleep(0.1)
        self.fail("no bbstro window appeared")

    def assert_ended_by_exit_sequence(self, show, board=None):
        try:
            out, err = show.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("bbstro.exe did not end")
        self.assertEqual(show.returncode, 1, err)
        farewell = subprocess.run([FINDER, *(["--board", board] if board else []), "--farewell"],
                                  capture_output=True, check=True).stdout
        self.assertEqual(out, farewell)  # the Linux build's bytes: LF then CR, no CR LF

    def test_window_close_and_ctrl_c_run_the_exit_sequence(self):
        with self.subTest(way="closing the window"):
            show, window = self.start_show()
            xdotool("windowactivate", "--sync", window, "key", "alt+F4")
            self.assert_ended_by_exit_sequence(show)
        with self.subTest(way="Ctrl+C"):
            show, _ = self.start_show()
            show.send_signal(signal.SIGINT)  # wine makes it the console's Ctrl+C
            self.assert_ended_by_exit_sequence(show)

    def test_show_is_exact_modifiers_do_not_end_it_and_a_key_does(self):
        show, _ = self.start_show()
        first = self.screenshot_frame()
        # Keys go through XTEST to the window under the pointer (wine ignores events sent
        # to a window).
        xdotool("mousemove", str(SCREEN[0] // 2), str(SCREEN[1] // 2))
        for key in ("shift", "ctrl", "alt", "Shift_R", "Control_R"):
            xdotool("key", key)
        time.sleep(0.5)
        self.assertIsNone(show.poll(), "a bare modifier ended the show")
        xserver.assert_changes(self.screenshot_frame, first, "the show is not animating")
        xdotool("key", "a")
        self.assert_ended_by_exit_sequence(show)

    def assert_text_screen_shown(self, faults_of=None, cwd=None):
        """The farewell's text screen on the display, or with faults_of the one holding that
        board file's faults (the frame finder reads it in cwd, by the name the program gave)."""
        last = None
        end = time.time() + 15
        while time.time() < end:
            shot = os.path.join(self.tmp, "text.ppm")
            subprocess.run(["import", "-display", DISPLAY, "-window", "root", "-depth", "8", "ppm:" + shot],
                           check=True, env=wine_env())
            r = subprocess.run([FINDER, *(["--faults-screen", faults_of] if faults_of else ["--text-screen"]), shot],
                               capture_output=True, text=True, cwd=cwd)
            if r.returncode == 0:
                return
            last = r.stdout + r.stderr
            time.sleep(0.2)
        self.fail("the screen does not show the %s text screen: differing (pixels, bar pixels): %s" %
                  ("faults'" if faults_of else "farewell's", last))

    def test_farewell_screen_shows_the_farewell_until_a_key_or_the_time_is_up(self):
        with self.subTest(ends_by="a key"):
            show, _ = self.start_show("--farewell-screen")
            xdotool("mousemove", str(SCREEN[0] // 2), str(SCREEN[1] // 2))
            xdotool("key", "a")
            self.assert_text_screen_shown()
            xdotool("key", "shift")
            time.sleep(0.5)
            self.assertIsNone(show.poll(), "a bare modifier ended the text screen")
            xdotool("key", "b")
            self.assert_ended_by_exit_sequence(show)
        with self.subTest(ends_by="a key, on a console of its own (as from Explorer), without the option"):
            # start makes a new console for the program alone; its output stays there.
            self.start_window_manager()
            show = subprocess.Popen([WINE, "start", "/wait", "/unix", exe("bbstro.exe")], env=wine_env(),
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.tmp)
            self.procs.append(show)
            self.wait_for_window("^bbstro$", show)
            time.sleep(1.0)
            xdotool("mousemove", str(SCREEN[0] // 2), str(SCREEN[1] // 2))
            xdotool("key", "a")
            self.assert_text_screen_shown()
            xdotool("key", "b")
            show.communicate(timeout=30)
            self.assertEqual(show.returncode, 1)
        with self.subTest(ends_by="the time"):
            show, _ = self.start_show("--farewell-screen", "--farewell-seconds", "2")
            xdotool("mousemove", str(SCREEN[0] // 2), str(SCREEN[1] // 2))
            xdotool("key", "a")
            self.assert_text_screen_shown()
            self.assert_ended_by_exit_sequence(show)

    def start_screensaver(self, *args):
        self.start_window_manager()
        saver = subprocess.Popen([WINE, exe("bbstro.scr"), *args], env=wine_env(), stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, cwd=self.tmp)
        self.procs.append(saver)
        return saver

    def start_window_manager(self):
        if not any(p.args == ["openbox"] for p in self.procs):
            self.procs.append(subprocess.Popen(["openbox"], env=wine_env(), stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
            time.sleep(1.0)

    def assert_ended_quietly(self, proc, what):
        try:
            out, err = proc.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("bbstro.scr did not end on " + what)
        self.assertEqual((proc.returncode, out), (0, b""), err)

    def wait_for_window(self, name, proc):
        end = time.time() + 60
        while time.time() < end:
            r = xdotool("search", "--name", name, check=False)
            if r.returncode == 0 and r.stdout.split():
                return r.stdout.split()[0]
            if proc.poll() is not None:
                self.fail("the program ended early: %r" % (proc.communicate(),))
            time.sleep(0.1)
        self.fail("no window %s appeared" % name)

    def test_screensaver_full_screen_is_exact_and_ends_on_a_key_or_a_move_in_every_argument_form(self):
        for form, ends_by in ((["/s"], "key"), (["-s"], "move"), (["/S"], "click")):
            with self.subTest(form=form, ends_by=ends_by):
                xdotool("mousemove", str(SCREEN[0] // 2), str(SCREEN[1] // 2))
                saver = self.start_screensaver(*form)
                self.wait_for_window("^bbstro$", saver)
                time.sleep(1.0)
                first = self.screenshot_frame()
                xdotool("mousemove", str(SCREEN[0] // 2 + 2), str(SCREEN[1] // 2 + 1))  # a shaking desk
                time.sleep(0.3)
                self.assertIsNone(saver.poll(), "a move of two pixels ended the screensaver")
                xserver.assert_changes(self.screenshot_frame, first, "the screensaver is not animating")
                if ends_by == "key":
                    xdotool("key", "shift")  # any key, a bare Shift too, as Windows' own savers
                elif ends_by == "move":
                    xdotool("mousemove", "100", "100")
                else:
                    xdotool("click", "1")
                self.assert_ended_quietly(saver, ends_by)

    def test_screensaver_preview_draws_letterboxed_exactly_into_its_box_and_ends_with_it(self):
        # A box wider than 4:3, of a white background: black bars must be drawn left and right.
        x, y, width, height = 100, 80, 640, 400
        for form in (lambda hwnd: ["/p", hwnd], lambda hwnd: ["/p:" + hwnd], lambda hwnd: ["/P", hwnd]):
            with self.subTest(form=form("HWND")):
                self.start_window_manager()
                box = subprocess.Popen([WINE, HELPER, "window", str(x), str(y), str(width), str(height)],
                                       env=wine_env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
                self.procs.append(box)
                hwnd = box.stdout.readline().strip().decode()
                self.assertTrue(hwnd.isdigit(), hwnd)
                saver = self.start_screensaver(*form(hwnd))
                frame = None
                end = time.time() + 30
                while frame is None and time.time() < end and saver.poll() is None:
                    shot = os.path.join(self.tmp, "box.ppm")
                    subprocess.run(["import", "-display", DISPLAY, "-window", "root", "-crop",
                                    "%dx%d+%d+%d" % (width, height, x, y), "+repage", "-depth", "8", "ppm:" + shot],
                                   check=True, env=wine_env())
                    r = subprocess.run([FINDER, "--black-bars", shot], capture_output=True, text=True)
                    if r.returncode == 0:
                        frame = int(r.stdout.split()[0])
                    time.sleep(0.2)
                self.assertIsNotNone(frame, "the preview box shows no exact frame: " + r.stdout)
                self.assertIsNone(saver.poll())
                box.communicate(timeout=30)  # the box destroyed
                self.assert_ended_quietly(saver, "the box destroyed")

    def start_screensaver_and_press_ok(self, *args):
        """bbstro.scr with args, and its message box's OK pressed."""
        saver = self.start_screensaver(*args)
        box = self.wait_for_window("^bbstro$", saver)
        time.sleep(0.5)
        xdotool("windowactivate", "--sync", box, check=False)
        xdotool("key", "Return")
        return saver

    def test_screensaver_configure_says_so_in_a_message_box_and_bad_arguments_are_refused(self):
        for form in ([], ["/c"], ["/c:1234"], ["-C"]):
            with self.subTest(form=form):
                saver = self.start_screensaver_and_press_ok(*form)
                self.assert_ended_quietly(saver, "the message box's OK")
        for form in (["/x"], ["/p"], ["/p", "window"], ["/s", "12"], ["show"]):
            with self.subTest(form=form):
                saver = self.start_screensaver_and_press_ok(*form)
                saver.communicate(timeout=30)
                self.assertEqual(saver.returncode, 2)

    def test_screensaver_shows_the_board_beside_it_and_draws_a_bad_ones_faults(self):
        where = self.dir("scr-board")
        board = os.path.join(where, "board.toml")
        with open(board, "w", encoding="utf-8") as f:
            f.write('name = "F\u00f6rde"\n[page_a]\nline_4 = "\u2554\u2550 GeRmAnY \u2550\u2557"\n')
        beside = exe("board.toml")
        self.addCleanup(lambda: os.path.exists(beside) and os.remove(beside))
        shutil.copy(board, beside)
        xdotool("mousemove", str(SCREEN[0] // 2), str(SCREEN[1] // 2))
        saver = self.start_screensaver("/s")
        self.wait_for_window("^bbstro$", saver)
        # A frame of that board's show once the first page is up (frame 30 on), which the
        # built-in board's show does not have.
        shot = os.path.join(self.tmp, "scr-board.ppm")
        frame, end = 0, time.time() + 30
        while frame < 40 and time.time() < end:
            subprocess.run(["import", "-display", DISPLAY, "-window", "root", "-depth", "8", "ppm:" + shot],
                           check=True, env=wine_env())
            r = subprocess.run([FINDER, "--board", board, shot], capture_output=True, text=True)
            frame = int(r.stdout.split()[0]) if r.returncode == 0 else 0
        self.assertGreaterEqual(frame, 40, "bbstro.scr /s shows no frame of the board beside it: " + r.stdout)
        self.assertEqual(subprocess.run([FINDER, shot], capture_output=True).returncode, 1,
                         "the frame is the built-in board's too")
        xdotool("key", "a")
        self.assert_ended_quietly(saver, "a key")
        # A bad board beside it: its faults on the text screen, under the name Windows gave
        # the .scr's folder (the frame finder reads a copy by that name).
        with open(beside, "w", encoding="utf-8") as f:
            f.write('dial_2 = "+49$"\n')
        named = subprocess.run([WINE, "winepath", "-w", beside], env=wine_env(), capture_output=True,
                               text=True, check=True).stdout.strip()
        shutil.copy(beside, os.path.join(where, named))
        saver = self.start_screensaver("/s")
        self.wait_for_window("^bbstro$", saver)
        self.assert_text_screen_shown(faults_of=named, cwd=where)
        xdotool("key", "a")
        self.assert_ended_quietly(saver, "a key")

    def test_a_bad_board_from_the_desktop_shows_its_faults_in_the_window(self):
        where = self.dir("bad-board-screen")
        with open(os.path.join(where, "bad.toml"), "w", encoding="utf-8") as f:
            f.write('dial_2 = "+49$"\nnmae = "X"\n')
        show, _ = self.start_show("--farewell-screen", "--board", "bad.toml", cwd=where)
        self.assert_text_screen_shown(faults_of="bad.toml", cwd=where)
        xdotool("mousemove", str(SCREEN[0] // 2), str(SCREEN[1] // 2))
        xdotool("key", "a")
        out, err = show.communicate(timeout=30)
        self.assertEqual((show.returncode, out), (2, b""))
        self.assertIn(b'bad.toml:1: dial_2: may not contain "$"', err)

    def screenshot_frame(self, board=None):
        last = None
        end = time.time() + 15
        while time.time() < end:  # a screenshot taken while the window is (re)drawn is retried
            shot = os.path.join(self.tmp, "shot.ppm")
            subprocess.run(["import", "-display", DISPLAY, "-window", "root", "-depth", "8", "ppm:" + shot],
                           check=True, env=wine_env())
            r = subprocess.run([FINDER, *(["--board", board] if board else []), shot], capture_output=True, text=True)
            if r.returncode == 0:
                return int(r.stdout.split()[0])
            last = r.stdout + r.stderr
        self.fail("the screen shows no frame of the show exactly: closest (frame, differing pixels): %s" % last)

    def record_both(self, args, name, old=None):
        """Runs the Linux and the Windows bbstro-record with the same arguments, each in a
        directory of its own (holding `old` at `name` first, when given); returns both
        runs and directories."""
        runs = []
        for side, command in (("linux", [RECORD]), ("windows", [WINE, exe("bbstro-record.exe")])):
            where = self.dir(side + "-" + name.replace("/", "_"))
            if old is not None:
                with open(os.path.join(where, name), "wb") as f:
                    f.write(old)
            # One date for both ANSI files' SAUCE records, whenever each side runs.
            r = subprocess.run([*command, *args], env=wine_env(SOURCE_DATE_EPOCH="1000000000"), cwd=where,
                               capture_output=True, timeout=300)
            self.assertEqual(r.returncode, 0, "%s: %s" % (side, r.stderr.decode(errors="replace")))
            runs.append((r, where))
        return runs

    def test_board_files_given_beside_the_exe_and_dropped_are_shown_exactly(self):
        where = self.dir("board")
        board = os.path.join(where, "board.toml")
        with open(board, "wb") as f:  # as Notepad writes: a byte order mark, CR LF
            f.write('\ufeffname = "F\u00f6rde"\r\ndial_1 = "+49 431 555 0100"\r\n[page_a]\r\n'
                    'line_4 = "\u2554\u2550 GeRmAnY \u2550\u2557"\r\n'.encode("utf-8"))
        with open(os.path.join(where, "bad.toml"), "w", encoding="utf-8") as f:
            f.write('dial_2 = "+49$"\n')
        beside = exe("board.toml")
        self.addCleanup(lambda: os.path.exists(beside) and os.remove(beside))
        args = ["--start", "60", "--frames", "70", "-o", "show.raw"]
        linux = subprocess.run([RECORD, "--board", board, *args], cwd=where, capture_output=True)
        self.assertEqual(linux.returncode, 0, linux.stderr)
        made = slurp(os.path.join(where, "show.raw"))
        for how, extra in (("--board", ["--board", "board.toml"]), ("beside the exe", [])):
            with self.subTest(how=how):
                if not extra:
                    shutil.copy(board, beside)
                os.remove(os.path.join(where, "show.raw"))
                r = self.record_windows([*extra, *args], where)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(slurp(os.path.join(where, "show.raw")) == made, "the frames differ from Linux's")
                printed = self.record_windows(["--print-board", *extra], where)
                self.assertIn('\nname = "F\u00f6rde"\n'.encode("utf-8"), printed.stdout.replace(b"\r\n", b"\n"))
        # %APPDATA%\bbstro\board.toml, in the prefix's profile, when none is beside the exe;
        # one beside the exe wins over it.
        roaming = os.path.join(PREFIX, "drive_c", "users", pwd.getpwuid(os.getuid()).pw_name, "AppData", "Roaming")
        appdata = os.path.join(roaming, "bbstro")
        os.makedirs(appdata, exist_ok=True)
        self.addCleanup(shutil.rmtree, appdata, True)
        with open(os.path.join(appdata, "board.toml"), "w", encoding="utf-8") as f:
            f.write('name = "ROAMING"\n')
        for name in ("F\u00f6rde", "ROAMING"):
            printed = self.record_windows(["--print-board"], where)
            self.assertIn(('\nname = "%s"\n' % name).encode("utf-8"), printed.stdout.replace(b"\r\n", b"\n"))
            if os.path.exists(beside):
                os.remove(beside)
        r = self.record_windows(["--check-board", "bad.toml"], where)
        self.assertEqual((r.returncode, r.stdout), (2, b""))
        self.assertIn(b'bad.toml:1: dial_2: may not contain "$"', r.stderr)
        r = subprocess.run([WINE, exe("bbstro.exe"), "--board", "bad.toml"], env=wine_env(), cwd=where,
                           capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout), (2, b""))
        self.assertIn(b'bad.toml:1: dial_2: may not contain "$"', r.stderr)
        # Dropped on bbstro.exe in Explorer: the file's name is the first argument.
        show, _ = self.start_show("board.toml", cwd=where)
        self.screenshot_frame(board=board)
        xdotool("mousemove", str(SCREEN[0] // 2), str(SCREEN[1] // 2))
        xdotool("key", "a")
        self.assert_ended_by_exit_sequence(show, board=board)

    def test_a_board_file_named_outside_the_ansi_code_page_is_read_given_and_dropped(self):
        # Letters of no one ANSI code page: main's own arguments would lose them.
        where = self.dir("board-name")
        name = "F\u00f6rde \u6771\u4eac.toml"
        board = os.path.join(where, name)
        with open(board, "w", encoding="utf-8") as f:
            f.write('name = "F\u00f6rde"\n[page_a]\nline_4 = "\u2554\u2550 GeRmAnY \u2550\u2557"\n')
        # The seam the programs take their arguments through, where the ANSI code page is
        # not UTF-8 (Windows before 10 1903 ignores the programs' manifest saying so).
        r = subprocess.run([WINE, HELPER, "arguments", name, "-"], env=wine_env(), capture_output=True, timeout=60)
        self.assertEqual(r.stdout.decode("utf-8", errors="replace").splitlines()[:2], [name, "-"], r.stderr)
        self.assertNotIn(name.encode("utf-8"), r.stdout.split(b"main: ")[1], "main's own arguments kept the name")
        r = self.record_windows(["--check-board", name], where)
        self.assertEqual((r.returncode, r.stdout.replace(b"\r\n", b"\n")),
                         (0, ("%s: the board is fine\n" % name).encode("utf-8")), r.stderr)
        for how, args in (("--board", ["--board", name]), ("dropped", [name])):
            with self.subTest(how=how):
                show, _ = self.start_show(*args, cwd=where)
                self.screenshot_frame(board=board)
                xdotool("mousemove", str(SCREEN[0] // 2), str(SCREEN[1] // 2))
                xdotool("key", "a")
                self.assert_ended_by_exit_sequence(show, board=board)

    def test_recordings_are_byte_identical_to_the_linux_build(self):
        # An old file of the same name each time: it is replaced in one step.
        for args, name in ((["--start", "60", "--frames", "8", "-o", "show.gif"], "show.gif"),
                           (["--frames", "3", "--aspect", "-o", "show.gif"], "show.gif"),
                           (["--start", "64", "--frames", "1", "-o", "still.png"], "still.png"),
                           (["--start", "30", "--frames", "1", "--scale", "2", "-o", "big.png"], "big.png"),
                           (["--frames", "5", "-o", "show.raw"], "show.raw"),
                           (["--frames", "2", "--scale", "3", "--format", "rgb", "-o", "show.data"], "show.data"),
                           (["--start", "30", "-o", "ad.ans"], "ad.ans"),
                           (["--start", "60", "--frames", "6", "-o", "ad.ANS"], "ad.ANS"),
                           # libwebp cross-built from Debian's source encodes as Debian's own
                           # does, across the page change (frame 64) and upscaled.
                           (["--start", "60", "--frames", "8", "-o", "show.webp"], "show.webp"),
                           (["--frames", "3", "--scale", "2", "--aspect", "--format", "webp", "-o", "big"], "big")):
            with self.subTest(args=args):
                (_, linux), (_, windows) = self.record_both(args, name, old=b"the old show")
                self.assertEqual(tree(windows), tree(linux))
                self.assertNotEqual(slurp(os.path.join(windows, name)), b"the old show")
        with self.subTest(args="a directory of PNG frames"):
            (_, linux), (_, windows) = self.record_both(["--frames", "3", "--format", "png", "-o", "frames"], "frames")
            self.assertEqual(sorted(tree(windows)), ["frames/frame-0001.png", "frames/frame-0002.png",
                                                     "frames/frame-0003.png"])
            self.assertEqual(tree(windows), tree(linux))

    def test_no_mp4_on_windows_refused_by_name_before_any_frame(self):
        where = self.dir("no-mp4")
        r = self.record_windows(["--frames", "100000", "-o", "show.mp4"], where, timeout=60)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn(b"--format mp4: this bbstro-record is built without FFmpeg: it writes no MP4", r.stderr)
        self.assertEqual(os.listdir(where), [])

    def test_streams_to_standard_output_are_byte_identical(self):
        # Frames 8-10 hold colour index 10, an LF byte, that a text-mode stream would
        # turn into CR LF.
        for args in (["--start", "8", "--frames", "3", "--format", "raw", "-o", "-"],
                     ["--start", "100", "--frames", "2", "--aspect", "--format", "rgb", "-o", "-"]):
            with self.subTest(args=args):
                (linux, _), (windows, _) = self.record_both(args, "stdout")
                self.assertGreater(len(linux.stdout), 0)
                if "raw" in args:
                    self.assertIn(b"\n", linux.stdout)
                self.assertTrue(windows.stdout == linux.stdout,
                                "%d bytes from Windows, %d from Linux" % (len(windows.stdout), len(linux.stdout)))

    def record_windows(self, args, where, **kw):
        kw.setdefault("timeout", 300)
        return subprocess.run([WINE, exe("bbstro-record.exe"), *args], env=wine_env(), cwd=where,
                              capture_output=True, **kw)

    def old_file_in(self, name):
        where = self.dir(name)
        with open(os.path.join(where, "show.gif"), "wb") as f:
            f.write(b"the old show")
        return where

    def assert_only_the_old_file_in(self, where):
        self.assertEqual(slurp(os.path.join(where, "show.gif")), b"the old show")
        self.assertEqual(os.listdir(where), ["show.gif"])  # no temporary left

    def test_a_full_disk_or_ctrl_c_leaves_the_old_file_and_no_temporary(self):
        # The disk fills up half way (a file size limit of 200 KB, some 8 frames in).
        where = self.old_file_in("full")
        r = self.record_windows(["--frames", "60", "-o", "show.gif"], where, preexec_fn=file_size_limit(200000))
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"show.gif", r.stderr)
        self.assert_only_the_old_file_in(where)

        # Ctrl+C half way: the temporary goes, the old file stays.
        self.assert_ctrl_c_left_the_old_file(*self.ctrl_c_half_way("interrupted"))

    def ctrl_c_half_way(self, name, tracer=()):
        """Ctrl+C once the recording's temporary file is there, in a folder `name` holding an
        old show.gif; `tracer` is a command that runs wine (and has it as its child). Returns
        the status, stderr and the folder."""
        where = self.old_file_in(name)
        recording = subprocess.Popen([*tracer, WINE, exe("bbstro-record.exe"), "--frames", "100000", "-o", "show.gif"],
                                     env=wine_env(), cwd=where, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(recording)
        end = time.time() + 60
        while len(os.listdir(where)) < 2 and time.time() < end and recording.poll() is None:
            time.sleep(0.05)
        self.assertEqual(len(os.listdir(where)), 2, "no temporary file appeared")
        if tracer:
            with open("/proc/%d/task/%d/children" % (recording.pid, recording.pid)) as f:
                os.kill(int(f.read().split()[0]), signal.SIGINT)
        else:
            recording.send_signal(signal.SIGINT)
        _, err = recording.communicate(timeout=60)
        return recording.returncode, err, where

    def assert_ctrl_c_left_the_old_file(self, status, err, where):
        # The status the system's own Ctrl+C handler ends a process with (STATUS_CONTROL_C_EXIT),
        # of which wine hands the low byte on: an exit, not a crash nor a signal's death.
        self.assertEqual(status, 0xC000013A & 0xFF, err)
        self.assertIn(b"Ctrl+C", err)
        self.assert_only_the_old_file_in(where)

    def test_ctrl_c_keeps_its_status_when_a_thread_is_slow_to_end(self):
        # A loaded machine, for certain: under strace every system call of the recorder is
        # slow, and each opening of the C library's unwinder, which a process's first thread
        # end loads, takes 1.5 s. wine's server kills a process that has not gone half a
        # second after its exit began, so the control handler's thread ending as the process
        # ended (its first thread end) made the end a SIGKILL.
        unwinder = next((path for path in ("/lib/x86_64-linux-gnu/libgcc_s.so.1",
                                           "/usr/lib/x86_64-linux-gnu/libgcc_s.so.1") if os.path.exists(path)), None)
        if not unwinder:
            self.skipTest("no libgcc_s.so.1 where glibc loads it from")
        if subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True).returncode != 0:
            self.skipTest("strace may not trace here (no ptrace in this container)")
        tracer = ("strace", "-f", "-o", "/dev/null", "-P", unwinder, "-e", "trace=openat",
                  "-e", "inject=openat:delay_exit=1500000")
        for attempt in range(3):
            status, err, where = self.ctrl_c_half_way("slowed-%d" % attempt, tracer)
            # On a loaded machine strace itself may lose track of its tracees' events (and
            # wine then died of a SIGSEGV, or its status was lost): such a run tells nothing
            # of the program.
            if b"strace: dispatch_event:" not in err:
                break
        else:
            self.skipTest("strace lost track of its tracees in all 3 runs: %r" % err[-300:])
        self.assert_ctrl_c_left_the_old_file(status, err, where)

    def test_a_directory_nobody_may_write_in_leaves_the_old_file(self):
        # Made read-only for us, or, for root (who may write anywhere), a read-only mount
        # of it in a mount namespace of its own.
        if os.geteuid() == 0 and subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
            self.skipTest("root without a mount namespace here: no directory is read-only to root")
        where = self.old_file_in("locked")
        if os.geteuid() != 0:
            os.chmod(where, 0o555)
            try:
                r = self.record_windows(["--frames", "3", "-o", "show.gif"], where)
            finally:
                os.chmod(where, 0o755)
        else:
            # wineserver opens the files: it must run in the namespace too, so the one
            # outside is stopped first and the one inside is waited for.
            wineserver("-k")
            wineserver("-w")
            script = ('mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" || exit 77\n'
                      'cd "$1" && "$2" "$3" --frames 3 -o show.gif; status=$?\n'
                      '"$4" -w; exit $status')
            r = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh", where, WINE,
                                exe("bbstro-record.exe"), wineserver_path()], env=wine_env(), capture_output=True,
                               timeout=300)
            if r.returncode == 77:
                self.skipTest("no read-only mount here (root in a container without CAP_SYS_ADMIN); "
                              "the full disk is checked all the same")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertTrue(r.stderr.startswith(b"bbstro-record: "), r.stderr)
        self.assert_only_the_old_file_in(where)

    def hold_open(self, path):
        """Another Windows program holding `path` open, as an editor or viewer does (shared
        for reading only), until the test ends."""
        holder = subprocess.Popen([WINE, HELPER, "hold", path], env=wine_env(), stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(holder)
        self.assertEqual(holder.stdout.readline().strip(), b"held")
        return holder

    def test_device_names_are_refused_by_name_before_recording_and_nul_discards(self):
        where = self.dir("devices")
        for name, said in (("CON", "the console"), ("con.gif", "the console"), ("CONOUT$", "the console"),
                           ("conin$.raw", "the console"), ("nul.gif", "discards everything"),
                           ("aux.png", "a serial port"), ("com1.gif", "a serial port"), ("Com9.raw", "a serial port"),
                           ("prn.gif", "a printer port"), ("lpt1.raw", "a printer port"),
                           ("nul .gif", "discards everything"), ("sub\\aux.gif", "a serial port")):
            with self.subTest(name=name):
                # Thousands of frames: a refusal after recording would not come in time.
                frames = "1" if name.endswith(".png") else "100000"
                args = ["--frames", frames, "-o", name] + ([] if "." in name else ["--format", "raw"])
                r = self.record_windows(args, where, timeout=60)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"Windows takes", r.stderr)
                self.assertIn(said.encode(), r.stderr)
                self.assertEqual(os.listdir(where), [])
        with self.subTest(name="NUL with --format: discarded on purpose"):
            r = self.record_windows(["--frames", "3", "--format", "gif", "-o", "NUL"], where)
            self.assertEqual((r.returncode, r.stderr), (0, b""))
            self.assertEqual(os.listdir(where), [])

    def test_non_ascii_names_are_right_on_disk_and_in_messages(self):
        where = self.dir("names")
        r = self.record_windows(["--frames", "2", "-o", "Grüße – 東京.gif"], where)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(os.listdir(where), ["Grüße – 東京.gif"])
        r = self.record_windows(["--frames", "2", "-o", "Größe\\show.gif"], where)
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot write Größe\\show.gif: its directory".encode(), r.stderr)

    def on_a_console(self, program, args, where):
        """The program with a console for its standard handles: wine makes one when they are a
        terminal, and writes what reaches the console to that terminal in UTF-8."""
        master, slave = pty.openpty()
        proc = subprocess.Popen([WINE, exe(program), *args], stdin=slave, stdout=slave, stderr=slave,
                                env=wine_env(DISPLAY="", LANG="C.UTF-8", LC_ALL="C.UTF-8"), cwd=where)
        os.close(slave)
        seen = b""
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 1)
            if not ready:
                if proc.poll() is not None:
                    break
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's last holder has gone
                break
            if not chunk:
                break
            seen += chunk
        os.close(master)
        status = proc.wait(timeout=30)
        # The console's own cursor moves and its line breaks at the 80th column go; the text stays.
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", seen).replace(b"\r", b"").replace(b"\n", b"")
        return status, text.decode("utf-8", errors="replace")

    def test_messages_on_a_console_are_right_in_any_script_and_bytes_to_a_pipe(self):
        where = self.dir("console")
        with open(os.path.join(where, "F\u00f6rde \u6771\u4eac.toml"), "w", encoding="utf-8") as f:
            f.write('name = "A"\nnmae = "B"\n')
        name = "F\u00f6rde \u6771\u4eac"
        cases = (
            ("bbstro-record.exe", ["--check-board", name + ".toml"], 2,
             "%s.toml:2: nmae: there is no such key (did you mean name?)\n" % name),
            ("bbstro-record.exe", ["--frames", "1", "-o", name + "\\show.gif"], 1,
             "bbstro-record: cannot write %s\\show.gif: its directory" % name),
            ("bbstro.exe", [name + ".txt"], 2,
             "bbstro: %s.txt: not a board file (a board file's name ends in .toml; see bbstro --help)\n" % name),
        )
        for program, args, status, said in cases:
            with self.subTest(program=program, args=args, to="console"):
                got, text = self.on_a_console(program, args, where)
                self.assertEqual(got, status, text)
                self.assertIn(said.replace("\n", ""), text)
            with self.subTest(program=program, args=args, to="pipe"):
                r = subprocess.run([WINE, exe(program), *args], env=wine_env(), cwd=where, capture_output=True,
                                   timeout=120)
                self.assertEqual(r.returncode, status, r.stderr)
                # The bytes as they are (standard error is in text mode: CR LF line ends).
                self.assertIn(said.encode("utf-8"), r.stderr.replace(b"\r\n", b"\n"))

    def test_a_file_held_open_or_a_name_too_long_is_refused_before_recording_and_leaves_nothing(self):
        where = self.old_file_in("held")
        holder = self.hold_open(os.path.join(where, "show.gif"))
        r = self.record_windows(["--frames", "100000", "-o", "show.gif"], where, timeout=60)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stderr, b"bbstro-record: cannot replace show.gif: another program has it open; close it "
                                   b"there and try again\r\n")
        holder.communicate(timeout=30)
        self.assert_only_the_old_file_in(where)
        where = self.old_file_in("read-only")  # Windows replaces no read-only file
        os.chmod(os.path.join(where, "show.gif"), 0o444)
        r = self.record_windows(["--frames", "100000", "-o", "show.gif"], where, timeout=60)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stderr, b"bbstro-record: cannot replace show.gif: it is marked read-only\r\n")
        self.assert_only_the_old_file_in(where)
        for name, said in (("x" * 300 + ".gif", b"characters long; a name may have at most 255"),
                           ("d" * 120 + "\\" + "f" * 150 + ".gif", b"its full path is"),
                           ("p" * 250, b"characters long")):
            with self.subTest(name=name[:20]):
                where = self.old_file_in("long")
                os.makedirs(os.path.join(where, "d" * 120), exist_ok=True)
                fmt = [] if name.endswith(".gif") else ["--format", "png"]
                r = self.record_windows(["--frames", "100000", *fmt, "-o", name], where, timeout=60)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(said, r.stderr)
                self.assertEqual(sorted(os.listdir(where)), ["d" * 120, "show.gif"])

    def test_a_frame_held_open_in_an_old_folder_of_frames_is_refused_and_leaves_nothing(self):
        where = self.dir("old-frames")
        r = self.record_windows(["--frames", "3", "--format", "png", "-o", "frames"], where)
        self.assertEqual(r.returncode, 0, r.stderr)
        before = tree(where)
        holder = self.hold_open(os.path.join(where, "frames", "frame-0002.png"))
        r = self.record_windows(["--start", "50", "--frames", "3", "--format", "png", "-o", "frames"], where)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stderr, b"bbstro-record: cannot replace the frames in frames: frame-0002.png: another "
                                   b"program has it open; close it there and try again\r\n")
        holder.communicate(timeout=30)
        self.assertEqual(tree(where), before)  # the old frames as they were, no temporary folder


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--unit-tests", required=True)
    parser.add_argument("--helper", required=True, help="bbstro-windows-helper.exe: holds files, owns windows")
    parser.add_argument("--icon", required=True, help="the .ico the build cut from the show")
    parser.add_argument("--record", required=True, help="the Linux bbstro-record")
    parser.add_argument("--frames", required=True, help="the frame finder")
    parser.add_argument("--prefix", required=True, help="the wine prefix (made when missing)")
    parser.add_argument("--part", choices=("console", "desktop"), help="only these cases (CONSOLE_CASES or the "
                        "others); every case when not given")
    args, rest = parser.parse_known_args()
    if args.part:
        cases = unittest.TestLoader().getTestCaseNames(WindowsTest)
        assert CONSOLE_CASES <= set(cases), "no such case: %s" % sorted(CONSOLE_CASES - set(cases))
        rest += ["WindowsTest." + c for c in cases if (c in CONSOLE_CASES) == (args.part == "console")]
    ZIP, UNIT_TESTS, ICON, RECORD, FINDER, HELPER = (os.path.abspath(p) for p in (
        args.zip, args.unit_tests, args.icon, args.record, args.frames, args.helper))
    PREFIX = os.path.abspath(args.prefix)
    # Without the Windows build there is nothing to test: skipped (77), not failed. make test
    # builds it before the release tests run, so there the test always runs.
    for path in (ZIP, UNIT_TESTS, ICON, HELPER):
        if not os.path.exists(path):
            print("windows_test.py: skipped: %s is missing (make windows builds it)" % path)
            sys.exit(77)
    xserver.require_tools("windows_test.py", ("Xvfb", "xdotool", "import", "openbox", "unshare", "strace",
                                              "x86_64-w64-mingw32-objdump"))
    WINE = find_wine()
    unpacked = tempfile.mkdtemp()
    with zipfile.ZipFile(ZIP) as z:
        z.extractall(unpacked)
    PROGRAMS = os.path.join(unpacked, os.path.splitext(os.path.basename(ZIP))[0])
    make_prefix()

    def stop():
        wineserver("-k")
        xserver.stop_xvfb(xvfb)
        shutil.rmtree(unpacked, ignore_errors=True)
    xserver.run_tests(start_xvfb, stop, rest)
