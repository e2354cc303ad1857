#!/usr/bin/env python3
"""webp_video_test.py -- bbstro-record's animated WebP and video as other programs see them.

The WebP is decoded by Pillow (Debian's python3-pil, on libwebp's demuxer and decoder):
every frame must be the recorder's 24-bit RGB frame for frame, opaque, at 33, 33, 34 ms,
looping. The MP4 is read by Debian's ffprobe and ffmpeg: H.264, yuv420p, 30 frames a
second, shown at 4:3, its index (moov) before its frames (mdat), and each frame decoded
within 33 dB PSNR of the recorder's frame upscaled the same way. The show's RGB frames
are bbstro-record's rgb output, which the unit tests prove byte for byte.
"""
import argparse
import json
import os
import re
import struct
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


def top_level_boxes(path):
    """The MP4's top-level boxes, in file order."""
    names = []
    with open(path, "rb") as f:
        while True:
            head = f.read(8)
            if len(head) < 8:
                return names
            size, name = struct.unpack(">I4s", head)
            if size == 1:
                size = struct.unpack(">Q", f.read(8))[0] - 8
            names.append(name.decode("latin-1"))
            f.seek(size - 8, os.SEEK_CUR)


class Video(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="bbstro-video-")
        self.path = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def probe(self, name):
        r = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json",
                            os.path.join(self.path, name)], capture_output=True, text=True, check=True)
        info = json.loads(r.stdout)
        self.assertEqual(len(info["streams"]), 1)
        return info["streams"][0], info["format"]

    def psnr(self, name, reference, width, height):
        """The mean PSNR over every frame, decoded to RGB, against the recorder's RGB frames."""
        r = subprocess.run(["ffmpeg", "-nostats", "-i", os.path.join(self.path, name),
                            "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "%dx%d" % (width, height), "-r", "30",
                            "-i", os.path.join(self.path, reference),
                            "-lavfi", "[0:v]format=rgb24,setsar=1[a];[1:v]setsar=1[b];[a][b]psnr", "-f", "null", "-"],
                           capture_output=True, text=True, check=True)
        found = re.search(r"PSNR r:\S+ g:\S+ b:\S+ average:([0-9.]+)", r.stderr)
        self.assertIsNotNone(found, r.stderr)
        return float(found.group(1))

    def check(self, name, count, video_options, reference_options, size, sample_aspect):
        record(self.path, "--frames", str(count), *reference_options, "--format", "rgb", "-o", "frames.rgb")
        record(self.path, "--frames", str(count), *video_options, "-o", name)
        stream, container = self.probe(name)
        self.assertEqual(stream["codec_name"], "h264")
        self.assertEqual(stream["pix_fmt"], "yuv420p")
        self.assertEqual(stream["r_frame_rate"], "30/1")
        self.assertEqual(stream["avg_frame_rate"], "30/1")
        self.assertEqual((stream["width"], stream["height"]), size)
        self.assertEqual(stream["sample_aspect_ratio"], sample_aspect)
        self.assertEqual(stream["display_aspect_ratio"], "4:3")
        self.assertEqual(int(stream["nb_read_frames"]), count)
        self.assertIn("mp4", container["format_name"])
        boxes = top_level_boxes(os.path.join(self.path, name))
        self.assertLess(boxes.index("moov"), boxes.index("mdat"), boxes)
        psnr = self.psnr(name, "frames.rgb", *size)
        self.assertGreaterEqual(psnr, 33.0)
        return psnr

    def test_the_first_128_frames_at_twice_the_size_shown_at_4_3(self):
        # The recorder's default for a video is x2; the reference is asked for at x2.
        self.check("show.mp4", 128, [], ["--scale", "2"], (640, 400), "5:6")

    def test_square_pixels_at_1600x1200(self):
        self.check("big.MP4", 10, ["--aspect"], ["--aspect"], (1600, 1200), "1:1")


def main():
    global RECORD
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    args, rest = parser.parse_known_args()
    RECORD = os.path.abspath(args.record)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
