#!/usr/bin/env python3
"""shareable.py -- bbstro-record's shareable formats against their peers, side by side in
one run, on the show's first 128 frames and on the whole 64-second loop (1920 frames):

- the GIF against gifsicle -O3 of it (the guard: at most 1.01 times);
- the animated WebP against gifsicle -O3's GIF (goal: at most 0.85 times the bytes) and
  against img2webp -lossless of the same frames as PNG files (goal: encode time within 1.2
  times img2webp's);
- the MP4 against gifsicle -O3's GIF (goal: at most 0.5 times the bytes at 128 frames), its
  PSNR against the recorder's frames upscaled the same way (goal: at least 33 dB);
- on the first count of frames (128), for the README's table, what else might be shared: img2webp -lossless at
  -q 100 -m 5 (smaller, much slower) and an APNG by apngasm (its default 7zip deflate; Debian's
  libpng writes no APNG).

Each line ends with its goal and whether this run meets it ("ok" / "MISSED").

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
    missing = [p for p in ("gifsicle", "img2webp", "ffmpeg", "apngasm") if not shutil.which(p)]
    if missing:
        print("shareable formats: skipped (no %s)" % ", ".join(missing))
        return
    counts = [int(n) for n in args.frames.split(",")]
    for count in counts:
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

            def line(what, value, detail, goal=None):
                verdict = "" if goal is None else "  goal %s: %s" % (goal[0], "ok" if goal[1] else "MISSED")
                print("%-52s %6.3f    (%s)%s" % (what + ", " + label, value, detail, verdict))

            line("gif size vs gifsicle -O3", size["gif"] / o3,
                 "%s B against gifsicle -O3's %s B" % (format(size["gif"], ","), format(o3, ",")),
                 ("<= 1.01", size["gif"] <= 1.01 * o3))
            line("webp size vs gifsicle -O3", size["webp"] / o3, "%s B" % format(size["webp"], ","),
                 ("<= 0.85", size["webp"] <= 0.85 * o3))
            line("webp size vs img2webp -lossless", size["webp"] / size["img2webp"],
                 "%s B" % format(size["img2webp"], ","))
            line("webp encode time vs img2webp -lossless", best["webp"] / best["img2webp"],
                 "%.2f s against %.2f s of processor time" % (best["webp"], best["img2webp"]),
                 ("<= 1.2", best["webp"] <= 1.2 * best["img2webp"]))
            line("mp4 size vs gifsicle -O3", size["mp4"] / o3,
                 "%s B, PSNR %.2f dB, %.2f s" % (format(size["mp4"], ","), quality, best["mp4"]),
                 ("<= 0.5 at 128 frames, >= 33 dB", (count != 128 or size["mp4"] <= 0.5 * o3) and quality >= 33))
            line("gif encode time vs webp", best["gif"] / best["webp"],
                 "gif %.2f s, gifsicle -O3 %.2f s more" % (best["gif"], best["gifsicle"]))
            if count == counts[0]:  # the other candidates, once: slow, and only the table needs them
                cpu(["img2webp", "-lossless", "-q", "100", "-m", "5", "-loop", "0", "-d", "33",
                     *["frames/" + p for p in pngs], "-o", "q100.webp"], work)
                line("webp, img2webp -q 100 -m 5, size vs gifsicle -O3",
                     os.path.getsize(os.path.join(work, "q100.webp")) / o3,
                     "%s B" % format(os.path.getsize(os.path.join(work, "q100.webp")), ","))
                # 30 frames a second as apngasm's delays allow: 1/30 s each.
                cpu(["apngasm", "show.apng", *["frames/" + p for p in pngs], "1", "30", "-kp", "-kc", "-z1"], work)
                line("apng, apngasm -z1, size vs gifsicle -O3", os.path.getsize(os.path.join(work, "show.apng")) / o3,
                     "%s B" % format(os.path.getsize(os.path.join(work, "show.apng")), ","))


if __name__ == "__main__":
    main()
