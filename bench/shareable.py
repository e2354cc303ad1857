#!/usr/bin/env python3
"""shareable.py -- bbstro-record's shareable formats against their peers, side by side in
one run, on the show's first 128 frames and on the whole 64-second loop (1920 frames):

- the GIF against gifsicle -O3 of it (the guard: at most 1.01 times);
- the animated WebP against gifsicle -O3's GIF (goal: at most 0.85 times the bytes) and
  against img2webp -lossless of the same frames as PNG files (goal: encode time within 1.2
  times img2webp's);
- the MP4 against gifsicle -O3's GIF (goal: at most 0.5 times the bytes at 128 frames), its
  PSNR against the recorder's frames upscaled the same way (goal: at least 33 dB).

Times are processor time (user + system) of each program, the fastest of `--repeat` runs
taken in turn; the recorder's include making the frames, img2webp's reading the PNGs.

usage: bench/shareable.py [BUILD_DIR] [--repeat N] [--frames 128,1920]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile


def cpu(command, cwd):
    """The processor time of one run of `command`, in seconds."""
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("shareable.py: %s failed: %s" % (" ".join(command), process.stderr.read().decode()))
    return usage.ru_utime + usage.ru_stime


def psnr(video, reference, size, cwd):
    r = subprocess.run(["ffmpeg", "-nostats", "-i", video, "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size,
                        "-r", "30", "-i", reference, "-lavfi", "[0:v]format=rgb24,setsar=1[a];[1:v]setsar=1[b];[a][b]psnr",
                        "-f", "null", "-"], cwd=cwd, capture_output=True, text=True, check=True)
    return float(re.search(r"average:([0-9.]+)", r.stderr).group(1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--frames", default="128,1920")
    args = parser.parse_args()
    record = os.path.abspath(os.path.join(args.build, "bbstro-record"))
    missing = [p for p in ("gifsicle", "img2webp", "ffmpeg") if not shutil.which(p)]
    if missing:
        print("shareable formats: skipped (no %s)" % ", ".join(missing))
        return
    for count in (int(n) for n in args.frames.split(",")):
        repeat = args.repeat if count <= 128 else 1
        with tempfile.TemporaryDirectory(prefix="bbstro-shareable-") as work:
            n = ["--frames", str(count)]
            subprocess.run([record, *n, "--format", "png", "-o", "frames"], cwd=work, check=True)
            subprocess.run([record, *n, "--scale", "2", "--format", "rgb", "-o", "x2.rgb"], cwd=work, check=True)
            pngs = sorted(os.listdir(os.path.join(work, "frames")))
            # img2webp as the recorder is set: lossless, looping, 30 frames a second (33 ms each:
            # img2webp takes one duration for all; the times do not change the encoding's cost).
            img2webp = ["img2webp", "-lossless", "-loop", "0", "-d", "33", *["frames/" + p for p in pngs],
                        "-o", "peer.webp"]
            times = {"gif": [], "gifsicle": [], "webp": [], "img2webp": [], "mp4": []}
            for _ in range(repeat):  # in turn, so that the machine's load falls on each alike
                times["gif"].append(cpu([record, *n, "-o", "show.gif"], work))
                times["gifsicle"].append(cpu(["gifsicle", "-O3", "show.gif", "-o", "optimised.gif"], work))
                times["webp"].append(cpu([record, *n, "-o", "show.webp"], work))
                times["img2webp"].append(cpu(img2webp, work))
                times["mp4"].append(cpu([record, *n, "-o", "show.mp4"], work))
            size = {k: os.path.getsize(os.path.join(work, f)) for k, f in (
                ("gif", "show.gif"), ("gifsicle", "optimised.gif"), ("webp", "show.webp"), ("img2webp", "peer.webp"),
                ("mp4", "show.mp4"))}
            best = {k: min(v) for k, v in times.items()}
            quality = psnr("show.mp4", "x2.rgb", "640x400", work)
            o3 = size["gifsicle"]
            label = "%d frames" % count
            print("%-52s %6.3f    (%s B against gifsicle -O3's %s B)" % (
                "gif size vs gifsicle -O3, " + label, size["gif"] / o3, format(size["gif"], ","), format(o3, ",")))
            print("%-52s %6.3f    (%s B)" % ("webp size vs gifsicle -O3, " + label, size["webp"] / o3,
                                             format(size["webp"], ",")))
            print("%-52s %6.3f    (%s B)" % ("webp size vs img2webp -lossless, " + label, size["webp"] / size["img2webp"],
                                             format(size["img2webp"], ",")))
            print("%-52s %6.3fx   (%.2f s against %.2f s of processor time)" % (
                "webp encode time vs img2webp -lossless, " + label, best["webp"] / best["img2webp"], best["webp"],
                best["img2webp"]))
            print("%-52s %6.3f    (%s B, PSNR %.2f dB, %.2f s)" % (
                "mp4 size vs gifsicle -O3, " + label, size["mp4"] / o3, format(size["mp4"], ","), quality, best["mp4"]))
            print("%-52s %6.3fx   (gif %.2f s, gifsicle -O3 %.2f s more)" % (
                "gif encode time vs webp, " + label, best["gif"] / best["webp"], best["gif"], best["gifsicle"]))


if __name__ == "__main__":
    main()
