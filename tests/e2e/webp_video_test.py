#!/usr/bin/env python3
"""webp_video_test.py -- bbstro-record's animated WebP and video as other programs see them.

The WebP is decoded by Pillow (Debian's python3-pil, on libwebp's demuxer and decoder):
every frame must be the recorder's 24-bit RGB frame for frame, opaque, at 33, 33, 34 ms,
looping. The show's RGB frames are bbstro-record's rgb output, which the unit tests prove
byte for byte.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

RECORD = None


def record(directory, *args):
    subprocess.run([RECORD, *args], cwd=directory, check=True, stdout=subprocess.DEVNULL)


def rgb_frames(directory, start, count, *scale):
    record(directory, "--frames", str(count), "--start", str(start), *scale, "--format", "rgb", "-o", "frames.rgb")
    with open(os.path.join(directory, "frames.rgb"), "rb") as f:
        data = f.read()
    size = len(data) // count
    return [data[k * size:(k + 1) * size] for k in range(count)]


class WebP(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="bbstro-webp-")
        self.path = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def check_frames(self, name, start, count, *scale):
        expected = rgb_frames(self.path, start, count, *scale)
        record(self.path, "--frames", str(count), "--start", str(start), *scale, "-o", name)
        with Image.open(os.path.join(self.path, name)) as im:
            self.assertEqual(im.format, "WEBP")
            self.assertEqual(im.n_frames, count)
            self.assertEqual(im.info.get("loop"), 0)
            durations = []
            for k in range(count):
                im.seek(k)
                im.load()
                durations.append(im.info["duration"])
                self.assertEqual(im.info["timestamp"], 1000 * k // 30, "frame %d" % (start + k))
                alpha = im.getchannel("A").getextrema() if im.mode == "RGBA" else (255, 255)
                self.assertEqual(alpha, (255, 255), "frame %d is not opaque" % (start + k))
                self.assertTrue(im.convert("RGB").tobytes() == expected[k], "frame %d differs" % (start + k))
            return im.size, durations

    def test_every_frame_is_the_recorders_at_the_shows_pace(self):
        # Frame 64 turns the page; 90 frames are three seconds.
        size, durations = self.check_frames("show.webp", 50, 90)
        self.assertEqual(size, (320, 200))
        self.assertEqual(durations[:6], [33, 33, 34, 33, 33, 34])
        self.assertEqual(sum(durations), 3000)

    def test_upscaled_frames_too(self):
        size, _ = self.check_frames("big.webp", 1, 3, "--scale", "2", "--aspect")
        self.assertEqual(size, (3200, 2400))


def main():
    global RECORD
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    args, rest = parser.parse_known_args()
    RECORD = os.path.abspath(args.record)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
