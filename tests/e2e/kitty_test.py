#!/usr/bin/env python3
"""kitty_test.py -- bbstro-term in a real kitty terminal, on Xvfb (kitty draws with Mesa's
software GL there).

What a user of kitty meets: bbstro-term finds kitty graphics by itself (from kitty's own
TERM, and from kitty's answer to the graphics query alone when TERM says nothing of
kitty), and the picture in kitty's window is the show's frame: sampled at the middle of
each of the 320x200 pixels' rectangles in a screenshot, it is bbstro-record's frame
exactly (kitty 0.26 scales it to the cells without blending), at 4:3, as large as the
text area holds and centred in whole cells, and it animates. A key ends it with status
1: the farewell is on the screen (kitty's remote control reads it back), no pixel of a
picture is left, the cursor is shown, the line's settings are as they were, and kitty
answers its graphics query again (a frame cut short is ended, not left for kitty to take
the next program's picture as more of it). SIGTERM while kitty is stopped, so that the
program is blocked in the middle of a picture, ends it the same way.

The program runs in kitty under this script's --inside mode, which runs it three times
(the second time with TERM=xterm-256color) and notes `stty -a` before and after each run,
the pid, the status, and kitty's answer to the graphics query after each run.
"""
import argparse
import io
import json
import os
import platform
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image, ImageChops, ImageStat

import common
import xserver

TERM_PROGRAM = RECORD = FINDER = None
DISPLAY = None
xvfb = None
BACKGROUND = (0, 255, 0)  # kitty's background and, with white text, no colour of the show
WIDTH, HEIGHT = 320, 200
FRAMES = 600  # 20 s of the show at 30 frames a second: more than a run here takes
# Sampled at the middle of each picture pixel's rectangle, kitty's picture measured equal
# to the recorder's frame in every pixel (kitty 0.26 draws it without blending: scaled with
# blending, the frame was 8-12 levels a channel off on average); the frames next to it
# differ in 30-57% of the pixels, the picture moved by one of its pixels in 34-48%. A
# screenshot matches a frame when at most 1% of the pixels differ; wrong ones differ in
# more than 10 times that.
TOLERANCE = WIDTH * HEIGHT // 100
# kitty after 0.26 (0.41 on Debian 13) blends as it scales a picture to its cells, so no
# pixel of the screenshot need be the frame's: there the screenshot is compared with each
# frame scaled to the picture's size with blending (bilinear), as the mean difference of a
# channel. Measured with 0.41: 4.8-7.3 levels from the frame shown, 16-25 from it moved by
# one of its pixels any way, 10-15 from it scaled without blending; the frames next to it
# are 1-2 levels further, too near to tell apart, so there only where the picture lies
# is checked, not which of two neighbouring frames it is.
BLENDED_TOLERANCE = 10.0
KITTY_BLENDS = None  # kitty's version is newer than 0.26: set in main
HERE = os.path.dirname(os.path.abspath(__file__))
GRAPHICS_QUERY = b"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c"


def start_xvfb():
    global xvfb, DISPLAY
    xvfb, DISPLAY = xserver.start_xvfb(1024, 768)


def x_env():
    env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "COLORTERM", "WAYLAND_DISPLAY", "TERM")}
    env["DISPLAY"] = DISPLAY
    return env


def mismatch(a, b):
    """How many pixels of two 320x200 RGB pictures differ in any channel."""
    d = ImageChops.difference(a, b).split()
    return WIDTH * HEIGHT - ImageChops.lighter(ImageChops.lighter(d[0], d[1]), d[2]).histogram()[0]


def blended_difference(shot, box, frame):
    """The mean difference of a channel between the picture in `box` and a 320x200 frame
    scaled to the box with blending."""
    x, y, w, h = box
    crop = shot.crop((x, y, x + w, y + h))
    return sum(ImageStat.Stat(ImageChops.difference(crop, frame.resize((w, h), Image.BILINEAR))).mean) / 3


def kitty_version():
    out = subprocess.run(["kitty", "--version"], capture_output=True, text=True).stdout.split()
    return tuple(int(n) for n in out[1].split(".")[:2]) if len(out) > 1 else (0, 0)


def sampled(shot, box, dx=0, dy=0):
    """The picture in `box` as 320x200: the pixel in the middle of each source pixel's
    rectangle, the rectangles moved by (dx, dy) source pixels."""
    x0, y0, w, h = box
    xs = [x0 + min(max(int((x + dx + 0.5) * w / WIDTH), 0), w - 1) for x in range(WIDTH)]
    ys = [y0 + min(max(int((y + dy + 0.5) * h / HEIGHT), 0), h - 1) for y in range(HEIGHT)]
    px = shot.load()
    picture = Image.new("RGB", (WIDTH, HEIGHT))
    picture.putdata([px[x, y] for y in ys for x in xs])
    return picture


def writing(pid):
    """Whether the process waits for its line to take more: in write (to standard output),
    or in poll for the output and the keys together (two descriptors), as it does only
    while writing a frame (with a timeout, to look at the time limit now and then)."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
    except OSError:
        return False
    if len(fields) < 4 or not fields[0].isdigit():
        return False
    call, first, second = int(fields[0]), int(fields[1], 16), int(fields[2], 16)
    if platform.machine() == "aarch64":  # write 64, ppoll 73
        return (call == 64 and first == 1) or (call == 73 and second == 2)
    return (call == 1 and first == 1) or (call == 7 and second == 2)


def recorded_frames():
    """The show's first frames as bbstro-record makes them (RGB bytes)."""
    with subprocess.Popen([RECORD, "--frames", str(FRAMES), "--format", "rgb", "-o", "-"],
                          stdout=subprocess.PIPE) as record:
        frames = [record.stdout.read(WIDTH * HEIGHT * 3) for _ in range(FRAMES)]
    assert record.returncode == 0 and len(frames[-1]) == WIDTH * HEIGHT * 3, "bbstro-record failed"
    return frames


def frame_picture(rgb):
    return Image.frombytes("RGB", (WIDTH, HEIGHT), rgb)


class KittyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.frames = recorded_frames()
        cls.index = {rgb: n for n, rgb in enumerate(cls.frames)}

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bbstro-kitty-test-")
        self.title = "bbstro-kitty-test-%d" % os.getpid()
        self.socket = "unix:" + os.path.join(self.dir, "kitty.socket")
        env = x_env()
        # kitty's own configuration and cache in the test's folder, none of the user's.
        env["KITTY_CONFIG_DIRECTORY"] = env["KITTY_CACHE_DIRECTORY"] = self.dir
        with open(os.path.join(self.dir, "kitty.log"), "w") as log:
            self.kitty = self.start_kitty(env, log)

    def start_kitty(self, env, log):
        return subprocess.Popen(
            ["kitty", "--config", "NONE", "-o", "allow_remote_control=yes", "--listen-on", self.socket,
             "-o", "linux_display_server=x11", "-o", "remember_window_size=no", "-o", "initial_window_width=80c",
             "-o", "initial_window_height=30c", "-o", "font_size=10", "-o", "window_padding_width=0",
             "-o", "background=#%02x%02x%02x" % BACKGROUND, "-o", "foreground=#ffffff", "-o", "cursor=#ffffff",
             "-o", "cursor_blink_interval=0", "-o", "enable_audio_bell=no", "-T", self.title,
             sys.executable, os.path.abspath(__file__), "--inside", self.dir, TERM_PROGRAM],
            env=env, stdout=subprocess.DEVNULL, stderr=log)

    def tearDown(self):
        if self.kitty.poll() is None:
            self.kitty.terminate()
            self.kitty.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def file(self, name, timeout=10):
        return common.wait_for_file(os.path.join(self.dir, name), timeout, lambda: " (screen: %r)" % self.text())

    def go(self, run):
        open(os.path.join(self.dir, "go-%d" % run), "w").close()
        self.file("pid-%d" % run)

    def kitty_command(self, *args):
        return subprocess.run(["kitty", "@", "--to", self.socket, *args], env=x_env(), capture_output=True,
                              text=True, check=True).stdout

    def text(self, *options):
        try:
            return self.kitty_command("get-text", *options)
        except (subprocess.CalledProcessError, OSError) as e:
            return "(kitty @ get-text failed: %s)" % e

    def window(self, timeout=10):
        return xserver.window_named(self.title, x_env(), "kitty", timeout)

    def screenshot(self, window):
        ppm = subprocess.run(["import", "-display", DISPLAY, "-window", window, "-depth", "8", "ppm:-"],
                             capture_output=True, check=True, env=x_env()).stdout
        return Image.open(io.BytesIO(ppm)).convert("RGB")

    def best_frame(self, picture):
        """The recorded frame nearest the picture, and how many pixels differ from it."""
        exact = self.index.get(picture.tobytes())
        if exact is not None:
            return exact, 0
        counts = [mismatch(picture, frame_picture(f)) for f in self.frames]
        best = min(range(len(counts)), key=counts.__getitem__)
        return best, counts[best]

    def best_blended(self, shot, box):
        """For a kitty that blends as it scales: the frame that, scaled so, is nearest the
        picture, and the mean difference of a channel."""
        counts = [blended_difference(shot, box, frame_picture(f)) for f in self.frames]
        best = min(range(len(counts)), key=counts.__getitem__)
        return best, counts[best]

    def frame_shown(self, window, timeout=10):
        """(shot, box, frame index, mismatch) of the first screenshot whose picture is a
        frame of the show, retried while there is none (the picture not there yet, or a
        loaded machine's screenshot between two of kitty's redraws). self.blended tells
        whether it was found as a kitty that blends draws it (the mismatch then a mean
        difference of a channel) or exactly."""
        last = "no picture"
        end = time.time() + timeout
        while time.time() < end:
            shot = self.screenshot(window)
            box = common.picture_box(*shot.size, shot.tobytes(), BACKGROUND)
            if box and box[2] >= WIDTH and box[3] >= HEIGHT:
                self.blended = KITTY_BLENDS and sampled(shot, box).tobytes() not in self.index
                if self.blended:
                    best, difference = self.best_blended(shot, box)
                    if difference <= BLENDED_TOLERANCE:
                        return shot, box, best, difference
                    last = "closest frame %d scaled with blending, %.1f levels a channel apart, the picture at %r" % (
                        best + 1, difference, box)
                else:
                    best, count = self.best_frame(sampled(shot, box))
                    if count <= TOLERANCE:
                        return shot, box, best, count
                    last = "closest frame %d, %d pixels differ, the picture at %r" % (best + 1, count, box)
            elif box:
                last = "a picture of %dx%d at %d,%d" % (box[2], box[3], box[0], box[1])
            time.sleep(0.1)
        raise AssertionError("kitty shows no frame of the show: %s (%s)" % (last, self.log()))

    def log(self):
        with open(os.path.join(self.dir, "kitty.log"), errors="replace") as f:
            return "kitty said: %r" % f.read()[-2000:]

    def key(self, window, key="a"):
        # Keys through XTEST go to the window under the pointer (no window manager here).
        subprocess.run(["xdotool", "mousemove", "--window", window, "100", "100"], env=x_env(), check=True)
        subprocess.run(["xdotool", "key", key], env=x_env(), check=True)

    def assert_ended_sane(self, run, window):
        self.assertEqual(int(self.file("status-%d" % run)), 1)
        self.assertEqual(self.file("after-%d" % run), self.file("before-%d" % run), "stty -a differs")
        farewell = subprocess.run([FINDER, "--farewell"], capture_output=True, check=True).stdout.decode()
        expected = [l.rstrip() for l in farewell.split("\n\r") if l.strip()]
        lines = [l.rstrip() for l in self.text().splitlines() if l.strip()]
        self.assertEqual(lines[-len(expected):], expected, "the farewell is not on the screen")
        self.assertIn("\x1b[?25h", self.text("--add-cursor"), "the cursor is hidden")
        # Nothing of a picture: every pixel is white text on the green background, or a
        # blend of the two (the text's edges), whose red and blue are equal, green full.
        end = time.time() + 5
        while True:
            shot = self.screenshot(window)
            stray = [p for p in shot.getdata() if p[1] != 255 or p[0] != p[2]]
            if not stray or time.time() > end:
                break
            time.sleep(0.1)
        self.assertEqual(len(stray), 0, "%d pixels of a picture are left, e.g. %r" % (len(stray), stray[:5]))
        # kitty's graphics are as a program finds them: its query answered OK.
        self.assertIn(b"\x1b_Gi=31;OK\x1b\\", bytes.fromhex(self.file("graphics-%d" % run)))

    def test_the_picture_is_the_show_and_a_key_ends_it(self):
        window = self.window()
        self.go(1)  # TERM as kitty sets it: xterm-kitty
        shot, box, first, count = self.frame_shown(window)
        # 4:3 (within a cell), as large as the text area holds, centred, in whole cells.
        columns, lines = (lambda w: (w["columns"], w["lines"]))(
            json.loads(self.kitty_command("ls"))[0]["tabs"][0]["windows"][0])
        cell_w, cell_h = shot.size[0] // columns, shot.size[1] // lines
        x, y, w, h = box
        self.assertEqual((x % cell_w, y % cell_h, w % cell_w, h % cell_h), (0, 0, 0, 0), (box, cell_w, cell_h))
        self.assertTrue(w == columns * cell_w or h == lines * cell_h, (box, columns, lines))
        self.assertLessEqual(abs(w - h * 4 / 3), max(cell_w, cell_h * 4 / 3), box)
        self.assertLessEqual(abs(x - (columns * cell_w - x - w)), cell_w, box)
        self.assertLessEqual(abs(y - (lines * cell_h - y - h)), cell_h, box)
        # A wrong frame or a picture out of place would not pass: the frames next to the
        # one shown, and the picture one of its pixels to the side or down, differ in far
        # more pixels than the tolerance.
        if self.blended:
            # Moved by one of its pixels, the frame is over twice as far from the picture.
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                moved = ImageChops.offset(frame_picture(self.frames[first]), dx, dy)
                self.assertGreater(blended_difference(shot, box, moved), 2 * count, (dx, dy))
        else:
            picture = sampled(shot, box)
            for wrong in (first - 1, first + 1):
                if 0 <= wrong < FRAMES:
                    self.assertGreater(mismatch(picture, frame_picture(self.frames[wrong])), 10 * TOLERANCE, wrong + 1)
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                self.assertGreater(mismatch(sampled(shot, box, dx, dy), frame_picture(self.frames[first])),
                                   10 * TOLERANCE, (dx, dy))
        # It animates: a later screenshot is a later frame.
        end = time.time() + 10  # a loaded machine may be slow; the show does not stop
        later = first
        while later <= first and time.time() < end:
            time.sleep(0.2)
            later = self.frame_shown(window)[2]
        self.assertGreater(later, first, "the picture does not change")
        self.key(window)
        self.assert_ended_sane(1, window)

        # Again in the same kitty, with a TERM that says nothing of kitty: found from
        # kitty's answer alone (and kitty is left able to give it).
        self.go(2)
        self.frame_shown(window)
        self.key(window)
        self.assert_ended_sane(2, window)

        # A signal while kitty reads nothing (stopped), so that the program is blocked in
        # the middle of a picture: the picture it cuts short is ended as well.
        self.go(3)
        self.frame_shown(window)
        program = int(self.file("pid-3"))
        os.kill(self.kitty.pid, signal.SIGSTOP)
        try:
            end = time.time() + 10
            while not writing(program) and time.time() < end:
                time.sleep(0.01)
            self.assertTrue(writing(program), "bbstro-term never waited for kitty to take a frame")
            os.kill(program, signal.SIGTERM)
        finally:
            os.kill(self.kitty.pid, signal.SIGCONT)
        self.assert_ended_sane(3, window)


def inside(directory, program):
    """In kitty: the program run three times, each time as a shell runs a job (its own process
    group, in the foreground), after a go-ahead; what each run left noted, then kitty's
    answer to the graphics query."""
    def note(name, data):
        with open(os.path.join(directory, name + ".tmp"), "wb") as f:
            f.write(data)
        os.rename(os.path.join(directory, name + ".tmp"), os.path.join(directory, name))

    def ask_graphics():
        import termios
        import tty
        saved = termios.tcgetattr(0)
        tty.setraw(0)
        try:
            os.write(1, GRAPHICS_QUERY)
            answer, end = b"", time.time() + 5
            while not answer.endswith(b"c") and time.time() < end:
                if select.select([0], [], [], 0.1)[0]:
                    answer += os.read(0, 1024)
        finally:
            termios.tcsetattr(0, termios.TCSADRAIN, saved)
        return answer

    signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # a shell hands the terminal over
    for run, term in ((1, os.environ.get("TERM", "")), (2, "xterm-256color"), (3, os.environ.get("TERM", ""))):
        while not os.path.exists(os.path.join(directory, "go-%d" % run)):
            time.sleep(0.02)
        note("before-%d" % run, subprocess.run(["stty", "-a"], capture_output=True).stdout)

        def foreground():
            os.setpgrp()
            os.tcsetpgrp(0, os.getpid())
            signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        proc = subprocess.Popen([program], preexec_fn=foreground, env=dict(os.environ, TERM=term))
        note("pid-%d" % run, str(proc.pid).encode())
        status = proc.wait()
        os.tcsetpgrp(0, os.getpgrp())
        note("after-%d" % run, subprocess.run(["stty", "-a"], capture_output=True).stdout)
        note("graphics-%d" % run, ask_graphics().hex().encode())
        note("status-%d" % run, str(status).encode())
    time.sleep(600)  # the window stays for the test to look at; the test ends kitty


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--inside":
        inside(sys.argv[2], sys.argv[3])
        sys.exit(0)
    parser = argparse.ArgumentParser()
    parser.add_argument("--term", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--finder", required=True)
    args, rest = parser.parse_known_args()
    TERM_PROGRAM, RECORD, FINDER = args.term, args.record, args.finder
    KITTY_BLENDS = kitty_version() > (0, 26)
    xserver.require_tools("kitty_test.py", ("Xvfb", "kitty", "xdotool", "import"))
    xserver.run_tests(start_xvfb, lambda: xserver.stop_xvfb(xvfb), rest)
