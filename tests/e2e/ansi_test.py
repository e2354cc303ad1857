#!/usr/bin/env python3
"""ansi_test.py -- bbstro-record's ANSI art in an independent renderer: Debian's ansilove.

It renders each file to PNG without a warning; its SAUCE reader shows the record's fields;
the PNG's cells are exactly the colours the file says (read here by a plain ANSI reader of
this script's own: SGR, cursor moves, wrapping at column 80); and the file's characters
give back every line of the page in its row. Pillow reads the PNGs.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

RECORD = FINDER = None
# The VGA text mode's colours in SGR order, as every ANSI art viewer shows them.
VGA = [(0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0), (0, 0, 170), (170, 0, 170), (0, 170, 170),
       (170, 170, 170), (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85), (85, 85, 255),
       (255, 85, 255), (85, 255, 255), (255, 255, 255)]


def read_ansi(data):
    """The 80x25 screen after the file: [(code, fg, bg)] row by row; iCE colours (blink is a
    bright background)."""
    cells = [(32, 7, 0)] * (80 * 25)
    x = y = 0
    fg, bg, bold, blink = 7, 0, False, False
    i = 0
    end_of_file = data.index(b"\x1a")
    while i < end_of_file:
        if data[i:i + 2] == b"\x1b[":
            j = i + 2
            while not chr(data[j]).isalpha():
                j += 1
            params = [int(p) if p else 0 for p in data[i + 2:j].decode().split(";")]
            command = chr(data[j])
            if command == "H":
                y, x = (params[0] - 1 if params[0] else 0), (params[1] - 1 if len(params) > 1 else 0)
            elif command == "m":
                for p in params:
                    if p == 0:
                        fg, bg, bold, blink = 7, 0, False, False
                    elif p == 1:
                        bold = True
                    elif p == 5:
                        blink = True
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif 40 <= p <= 47:
                        bg = p - 40
                    else:
                        raise AssertionError("SGR %d" % p)
            else:
                raise AssertionError("CSI %s" % command)
            i = j + 1
            continue
        assert y < 25, "written below row 25"
        cells[y * 80 + x] = (data[i], fg + 8 * bold, bg + 8 * blink)
        x += 1
        if x == 80:
            x, y = 0, y + 1
        i += 1
    return cells


def seen(cells):
    """What the eye tells apart: a half block, full block or space as its two halves'
    colours, a character as itself."""
    def one(code, fg, bg):
        return {0xDF: (fg, bg), 0xDC: (bg, fg), 0xDB: (fg, fg), 0x20: (bg, bg)}.get(code, (code, fg, bg))
    return [one(*c) for c in cells]


def page_lines():
    pages = {}
    out = subprocess.run([FINDER, "--page-lines"], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        page, y, _, text = line.split(" ")
        pages.setdefault(page, []).append((int(y), bytes.fromhex(text)))
    return pages


class AnsiTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="bbstro-ansi-test-")

    def tearDown(self):
        self.dir.cleanup()

    def record(self, name, *args):
        path = os.path.join(self.dir.name, name)
        subprocess.run([RECORD, *args, "-o", path], check=True, capture_output=True,
                       env={**os.environ, "SOURCE_DATE_EPOCH": "1000000000"})
        with open(path, "rb") as f:
            return path, f.read()

    def render(self, path, *options):
        png = path + ".png"
        r = subprocess.run(["ansilove", *options, "-o", png, path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        # Debian 13's ansilove reports its time on stderr; anything else there is a complaint.
        self.assertEqual(re.sub(r"(?m)^Processed in [0-9.]+ seconds\.\n", "", r.stderr), "")
        for word in ("warning", "error", "invalid", "not "):
            self.assertNotIn(word, r.stdout.lower().replace("does not have a sauce", ""))
        return Image.open(png).convert("RGB")

    def assert_cells_drawn(self, image, cells):
        """Each 8x16 cell of ansilove's picture holds exactly the file's colours: a half
        block its two halves (the VGA font's blocks meet below row 7 of 16), a full block or
        a space one colour, a character its colour and its background and nothing else."""
        self.assertEqual(image.size, (640, 400))
        pixels = image.load()
        for i, (code, fg, bg) in enumerate(cells):
            cx, cy = 8 * (i % 80), 16 * (i // 80)
            top = {pixels[cx + u, cy + v] for u in range(8) for v in range(7)}
            bottom = {pixels[cx + u, cy + v] for u in range(8) for v in range(7, 16)}
            where = "cell %d,%d (code %02x)" % (i % 80, i // 80, code)
            if code == 0xDF:
                self.assertEqual((top, bottom), ({VGA[fg]}, {VGA[bg]}), where)
            elif code == 0xDC:
                self.assertEqual((top, bottom), ({VGA[bg]}, {VGA[fg]}), where)
            elif code == 0xDB:
                self.assertEqual(top | bottom, {VGA[fg]}, where)
            elif code == 0x20:
                self.assertEqual(top | bottom, {VGA[bg]}, where)
            else:
                self.assertEqual(top | bottom, {VGA[fg], VGA[bg]} if fg != bg else {VGA[fg]}, where)

    def test_a_frame_renders_as_the_file_says_with_every_line(self):
        pages = page_lines()
        for frame, page in (("30", "a"), ("94", "b")):
            with self.subTest(frame=frame):
                path, data = self.record("still-%s.ANS" % frame, "--start", frame)
                cells = read_ansi(data)
                self.assert_cells_drawn(self.render(path, "-i"), cells)
                # With the record's hints (iCE colours, 8 pixels, legacy aspect) it renders too.
                self.assertEqual(self.render(path, "-S").size, (640, 540))
                rows = [bytes(c[0] for c in cells[80 * r:80 * r + 80]) for r in range(25)]
                for y, text in pages[page]:
                    self.assertIn(text, rows[(y + 3) // 8], text.decode("cp437"))

    def test_an_animation_renders_its_last_frame(self):
        path, data = self.record("loop.ans", "--start", "50", "--frames", "30")
        _, last = self.record("last.ans", "--start", "79")
        self.assertTrue(data.startswith(b"\x1b[0m\x1b[H"))
        cells = read_ansi(data)
        self.assertEqual(seen(cells), seen(read_ansi(last)))
        self.assert_cells_drawn(self.render(path, "-i"), cells)

    def test_its_sauce_reader_shows_the_fields(self):
        path, _ = self.record("still.ans", "--start", "30")
        r = subprocess.run(["ansilove", "-s", path], capture_output=True, text=True, check=True)
        fields = {}
        for line in r.stdout.splitlines():
            if ": " in line:
                key, value = line.split(": ", 1)
                fields[key.strip()] = value.rstrip()
        self.assertEqual(fields["Id"], "SAUCE v00")
        name = subprocess.run([FINDER, "--page-lines"], capture_output=True, text=True, check=True).stdout
        title = bytes.fromhex(name.splitlines()[0].split(" ")[3]).decode("cp437")  # ".■ NAME BBS ■."
        self.assertEqual(".\u25a0 " + fields["Title"] + " BBS \u25a0.", title)
        self.assertEqual(fields.get("Author", ""), "")
        self.assertEqual(fields.get("Group", ""), "")
        self.assertEqual(fields["Date"], "20010909")
        self.assertEqual((fields["Datatype"], fields["Filetype"]), ("1", "1"))
        self.assertEqual((fields["Tinfo1"], fields["Tinfo2"]), ("80", "25"))
        self.assertEqual(fields["Flags"], "0b00001011")
        self.assertEqual(fields["Tinfos"], "IBM VGA")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--finder", required=True)
    args, rest = parser.parse_known_args()
    RECORD, FINDER = args.record, args.finder
    result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
