"""common.py -- what the end-to-end scripts share besides the X server: waiting for a file a
child writes, where a terminal's picture is in a screenshot, and a test case's scratch folder
and children, ended and removed after each case.

The test scripts import this from their own directory (a script's directory is first on its
import path).
"""
import os
import shutil
import tempfile
import time
import unittest


def wait_for_file(path, timeout=10, more=None):
    """The text of the file at path once it exists; AssertionError after timeout seconds, its
    message followed by what more() says (when given: what the child's screen shows)."""
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path):
            with open(path) as f:
                return f.read()
        time.sleep(0.05)
    raise AssertionError("%s did not appear%s" % (os.path.basename(path), more() if more else ""))


def picture_box(width, height, rgb, background):
    """The rectangle (x, y, width, height) of the pixels that are not `background` (an RGB
    triple) in a width x height picture of RGB bytes, or None: a terminal's picture on its
    background, the rows it spans and the columns of its first, middle and last rows."""
    bg = bytes(background)
    rows = [y for y in range(height) if rgb[3 * width * y:3 * width * (y + 1)] != bg * width]
    if not rows:
        return None
    columns = [x for x in range(width) for y in (rows[0], rows[len(rows) // 2], rows[-1])
               if rgb[3 * (width * y + x):3 * (width * y + x) + 3] != bg]
    return min(columns), rows[0], max(columns) - min(columns) + 1, rows[-1] - rows[0] + 1


class ChildrenTestCase(unittest.TestCase):
    """A test case with a scratch folder (self.tmp) and a list of children (self.procs): any
    child still running after the case is killed and reaped, and the folder removed."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.communicate()
        shutil.rmtree(self.tmp, ignore_errors=True)
