#!/usr/bin/env python3
"""ratios.py -- runs bbstro_bench once (repetitions interleaved at random, so that a noisy
shared machine slows every routine alike) and prints each fast routine's speed against
its yardstick as a ratio of their fastest repetitions (the time least disturbed by other
load on the machine).

usage: bench/ratios.py [BUILD_DIR]     (default build/release)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
out = subprocess.run(
    [build + "/bench/bbstro_bench", "--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
     "--benchmark_format=json"],
    capture_output=True, text=True, check=True).stdout
fastest = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    t = b["real_time"] * {"ns": 1e-3, "us": 1, "ms": 1e3}[b["time_unit"]]
    fastest[b["run_name"]] = min(t, fastest.get(b["run_name"], t))


def ratio(slow, fast, what):
    print("%-52s %6.2fx   (%.1f us against %.1f us)" % (what, fastest[slow] / fastest[fast], fastest[fast], fastest[slow]))


ratio("BM_ShadeFrame_Yardstick", "BM_ShadeFrame_Shipped", "shadeFrame (shipped) vs yardstick, per revolution")
ratio("BM_ShadeFrame_Yardstick", "BM_ShadeFrame_Avx2", "shadeFrame AVX2 vs yardstick")
ratio("BM_ShadeFrame_Yardstick", "BM_ShadeFrame_Portable", "shadeFrame portable vs yardstick")
ratio("BM_DrawPage_Yardstick/0", "BM_DrawPage_Shipped/0", "drawPage pageA vs yardstick")
ratio("BM_DrawPage_Yardstick/1", "BM_DrawPage_Shipped/1", "drawPage pageB vs yardstick")
ratio("BM_WholeFrame_Yardstick", "BM_WholeFrame_Shipped", "whole frame (shade+page+present) vs yardstick path")
frame = fastest["BM_WholeFrame_Shipped"] / 120
# An ARM build's frame (no AVX2): what 30 frames a second take of a core here, and of a board
# computer's core at a tenth of this one's speed.
for name, what in (("BM_WholeFrame_Portable", "portable (arm64's path)"),
                   ("BM_WholeFrame_Scalar", "portable, not vectorised (armhf's)")):
    arm = fastest[name] / 120
    print("%-52s %6.2fx   (%.0f us a frame against %.0f us): 30 fps = %.1f %% of a core here, %.0f %% at a tenth" % (
        "whole frame " + what + " vs shipped AVX2", arm / frame, arm, frame, arm * 30 / 1e4, arm * 30 / 1e3))
print("%-52s %6.2f    of a whole frame (%.1f us)" % ("frame to 32-bit pixels (one lookup a pixel)",
                                                   fastest["BM_ScreenToPixels"] / frame, fastest["BM_ScreenToPixels"]))
print("%-52s %6.0f us" % ("start-up, all tables", fastest["BM_StartUp"]))
print("%-52s %6.0f us   (%.2f of the tables' start-up)" % ("start-up, a board file read, checked and applied",
                                                          fastest["BM_BoardFile"],
                                                          fastest["BM_BoardFile"] / fastest["BM_StartUp"]))
benchmarks = json.loads(out)["benchmarks"]


def bytesPerFrame(name):
    sizes = [b["bytes_per_frame"] for b in benchmarks
             if b["run_name"] == name and b.get("run_type") == "iteration" and "bytes_per_frame" in b]
    return min(sizes) if sizes else float("nan")


print("%-52s %6.0f frames/s" % ("export raw (show + writer)", 1e6 / fastest["BM_Export_Raw"]))
for name, what in (("BM_Export_Gif", "gif"), ("BM_Export_Png", "png")):
    yardstick = name + "_Yardstick"
    print("%-52s %6.2fx   (%.0f frames/s against %.0f)" % (
        "export " + what + " frames/s vs the earlier writer", fastest[yardstick] / fastest[name],
        1e6 / fastest[name], 1e6 / fastest[yardstick]))
    print("%-52s %6.3f    (%.1f KB against %.1f KB a frame)" % (
        what + " size vs the earlier writer", bytesPerFrame(name) / bytesPerFrame(yardstick),
        bytesPerFrame(name) / 1000, bytesPerFrame(yardstick) / 1000))

# The ANSI animation on a board's line (8 data bits, a start and a stop bit: 10 bits a byte).
name = next((k for k in fastest if k.split("/")[0] == "BM_Export_Ansi"), None)
if name:
    size = bytesPerFrame(name)
    print("%-52s %6.0f bytes a frame: %.2f s at 2400, %.2f s at 14400, %.2f s at 33600 bps" % (
        "ans animation (changed cells)", size, size * 10 / 2400, size * 10 / 14400, size * 10 / 33600))

# The GIF of 128 frames against what gifsicle -O3 makes of it, when gifsicle is there.
if shutil.which("gifsicle"):
    with tempfile.TemporaryDirectory() as work:
        ours, optimised = work + "/show.gif", work + "/optimised.gif"
        subprocess.run([build + "/bbstro-record", "-o", ours], check=True)
        subprocess.run(["gifsicle", "-O3", ours, "-o", optimised], check=True)
        print("%-52s %6.3f    (%.0f KB against %.0f KB)" % (
            "gif size vs gifsicle -O3 of it, 128 frames", os.path.getsize(ours) / os.path.getsize(optimised),
            os.path.getsize(ours) / 1000, os.path.getsize(optimised) / 1000))

# The shareable formats (GIF, WebP, MP4) against gifsicle -O3 and img2webp: bench/shareable.py.
subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "shareable.py"), build],
               check=True)

# bbstro-term: its own cost a frame (encode + write to /dev/null) against the frame's
# render time, and what each mode sends a second at the show's 30 frames (80x25 for cells).
for name, what in (("BM_Term_Sixel", "sixel"), ("BM_Term_Kitty", "kitty"), ("BM_Term_Cells16", "cells, 16 colours"),
                   ("BM_Term_Cells256", "cells, 256 colours"), ("BM_Term_CellsTruecolour", "cells, truecolour"),
                   ("BM_Term_Cells16Budget", "cells, 16 colours, default --rate"),
                   ("BM_Term_Cells256Budget", "cells, 256 colours, default --rate"),
                   ("BM_Term_CellsTruecolourBudget", "cells, truecolour, default --rate")):
    name = next((k for k in fastest if k.split("/")[0] == name), None)  # with its "/iterations:N"
    if name is None:
        continue
    print("%-52s %6.2f    of a frame's render (%.0f us); %.0f KB/s at 30 fps" % (
        "terminal " + what, fastest[name] / frame, fastest[name], bytesPerFrame(name) * 30 / 1000))


# A caller's cells at 80x25 and 30 fps: the processor time of the whole process (every
# thread) a frame, against the cells as libchafa drew them before, and against mpv's
# terminal output (--vo=tct) playing the recorder's frames at the same size, measured
# here as mpv's own processor time a frame (a long run less a short one: start-up out).
def cpuTime(name):
    times = [b["cpu_time"] * {"ns": 1e-3, "us": 1, "ms": 1e3}[b["time_unit"]] for b in benchmarks
             if b["run_name"].split("/")[0] == name and b.get("run_type") == "iteration"]
    return min(times) if times else float("nan")


caller, before = cpuTime("BM_Term_CellsCaller"), cpuTime("BM_Term_CellsCaller_Yardstick")
print("%-52s %6.3fx   (%.0f us against %.0f us of processor time a frame)" % (
    "cells 80x25, 256 colours, default --rate vs before", caller / before, caller, before))
print("%-52s %6.2f %%  of a core at 30 fps (before: %.1f %%)" % ("cells 80x25 for one caller", caller * 30 / 1e4,
                                                                before * 30 / 1e4))
# A door on a board computer at a tenth of a core here: armhf's frame and the caller's cells.
door = fastest["BM_WholeFrame_Scalar"] / 120 + caller
print("%-52s %6.0f us a frame: 30 fps = %.1f %% of a core here, %.0f %% of one at a tenth" % (
    "door (armhf's frame + cells 80x25)", door, door * 30 / 1e4, door * 30 / 1e3))
import resource
import tempfile

if shutil.which("mpv"):
    with tempfile.TemporaryDirectory() as scratch:
        def mpvCpu(frames, *options):
            path = "%s/frames-%d.rgb" % (scratch, frames)
            if not os.path.exists(path):
                subprocess.run([build + "/bbstro-record", "--frames", str(frames), "--format", "rgb", "-o", path],
                               check=True)
            ran = resource.getrusage(resource.RUSAGE_CHILDREN)
            subprocess.run(["mpv", "--no-config", "--really-quiet", "--no-audio", "--untimed", "--vo=tct",
                            "--vo-tct-width=80", "--vo-tct-height=25", *options, "--demuxer=rawvideo",
                            "--demuxer-rawvideo-w=320", "--demuxer-rawvideo-h=200",
                            "--demuxer-rawvideo-mp-format=rgb24", "--demuxer-rawvideo-fps=30", path],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            done = resource.getrusage(resource.RUSAGE_CHILDREN)
            return done.ru_utime + done.ru_stime - ran.ru_utime - ran.ru_stime

        for what, options, ours in (("truecolour", (), cpuTime("BM_Term_CellsTruecolour")),
                                    ("256 colours", ("--vo-tct-256=yes",), cpuTime("BM_Term_Cells256"))):
            # The fastest of three, as for the benchmarks.
            peer = min((mpvCpu(600, *options) - mpvCpu(120, *options)) / 480 * 1e6 for _ in range(3))
            print("%-52s %6.3fx   (%.0f us against mpv's %.0f us a frame)" % (
                "cells 80x25, " + what + ", every change vs mpv --vo=tct", ours / peer, ours, peer))
else:
    print("cells vs mpv --vo=tct: skipped (no mpv)")
# The window's presentation at 1920x1080, on an X server of that size started for it (Xvfb,
# no GPU: GL there is llvmpipe), with the same interleaved repetitions.
import os
import shutil

if shutil.which("Xvfb"):
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                             "-noreset"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 1)
        if not chunk:
            sys.exit("ratios.py: Xvfb did not start")
        number += chunk
    os.close(r)
    try:
        env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        env.pop("WAYLAND_DISPLAY", None)
        present = subprocess.run(
            [build + "/bench/bbstro_present_bench", "--benchmark_repetitions=9",
             "--benchmark_enable_random_interleaving=true", "--benchmark_format=json"],
            capture_output=True, text=True, check=True, env=env).stdout
    finally:
        xvfb.terminate()
        xvfb.wait()
    wall, cpu = {}, {}
    for b in json.loads(present)["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b["run_name"].split("/")[0]
        scale = {"ns": 1e-3, "us": 1, "ms": 1e3}[b["time_unit"]]
        wall[name] = min(b["real_time"] * scale, wall.get(name, b["real_time"] * scale))
        cpu[name] = min(b["cpu_time"] * scale, cpu.get(name, b["cpu_time"] * scale))
    print("%-52s %6.2f    (%.0f us against %.0f us)" % (
        "fused lookup+scale vs convert+SDL stretch, 1920x1080", wall["BM_Scale_Fused"] / wall["BM_Scale_ConvertAndSdlStretch"],
        wall["BM_Scale_Fused"], wall["BM_Scale_ConvertAndSdlStretch"]))
    before = "BM_Window_BeforeRenderer"
    for name, what in ((before, "before"), ("BM_Window_Renderer", "renderer"), ("BM_Window_Framebuffer", "framebuffer")):
        if name not in wall:
            print("%-52s  skipped (no display)" % ("window present a frame, " + what))
            continue
        print("%-52s %6.0f us wall %6.0f us processor (%.3fx, %.3fx of before)" % (
            "window present a frame, " + what, wall[name], cpu[name], wall[name] / wall[before], cpu[name] / cpu[before]))
else:
    print("window presentation: skipped (no Xvfb)")
