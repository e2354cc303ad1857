#!/usr/bin/env python3
"""pillow_test.py -- bbstro-record's GIF and PNG files as another decoder sees them.

Pillow (Debian's python3-pil) composites the GIF's frames itself (rectangles, transparency,
disposal) and reads the PNGs; every frame must be the show's, index for index, with the
show's colour table. The show's frames are bbstro-record's raw output, which the unit tests
prove byte for byte.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import GifImagePlugin, Image

RECORD = None
SIZE = 320 * 200


def record(directory, *args):
    subprocess.run([RECORD, *args], cwd=directory, check=True, stdout=subprocess.DEVNULL)


def raw_frames(directory, start, count):
    record(directory, "--frames", str(count), "--start", str(start), "-o", "frames.raw")
    with open(os.path.join(directory, "frames.raw"), "rb") as f:
        data = f.read()
    return [data[k * SIZE:(k + 1) * SIZE] for k in range(count)]


def show_palette():
    """The show's 256 colours as 8-bit channels: red 4 l, green h, blue 4 h for index 16 h + l,
    then dark grey and white for the text; 6-bit levels widened by bit replication."""
    levels = []
    for i in range(256):
        levels += [4 * (i & 15), i >> 4, 4 * (i >> 4)]
    levels[3 * 254:] = [16, 16, 16, 63, 63, 63]
    return bytes((v << 2) | (v >> 4) for v in levels)


class Pillow(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="bbstro-pillow-")
        self.path = self.dir.name
        # Frames after the first stay indexed while the colour table stays the same.
        GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY

    def tearDown(self):
        self.dir.cleanup()

    def check_palette(self, palette):
        self.assertEqual(bytes(palette), show_palette())

    def test_gif_frames_composited_are_the_shows(self):
        expected = raw_frames(self.path, 50, 30)  # frame 64 turns the page
        record(self.path, "--frames", "30", "--start", "50", "-o", "show.gif")
        with Image.open(os.path.join(self.path, "show.gif")) as im:
            self.assertEqual(im.info["version"], b"GIF89a")
            self.assertEqual(im.n_frames, 30)
            self.assertEqual(im.info.get("loop"), 0)
            self.check_palette(im.getpalette())
            for k in range(30):
                im.seek(k)
                self.assertEqual(im.mode, "P", "frame %d" % k)
                self.assertEqual(im.size, (320, 200))
                self.assertTrue(im.tobytes() == expected[k], "frame %d differs" % (50 + k))

    def test_png_frames_are_the_shows(self):
        expected = raw_frames(self.path, 63, 3)
        record(self.path, "--frames", "3", "--start", "63", "--format", "png", "-o", "frames")
        for k in range(3):
            with Image.open(os.path.join(self.path, "frames", "frame-%04d.png" % (63 + k))) as im:
                self.assertEqual(im.format, "PNG")
                self.assertEqual(im.mode, "P")
                self.assertEqual(im.size, (320, 200))
                self.assertTrue(im.tobytes() == expected[k], "frame %d differs" % (63 + k))
                if k == 0:
                    self.check_palette(im.getpalette())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    args, rest = parser.parse_known_args()
    RECORD = os.path.abspath(args.record)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
