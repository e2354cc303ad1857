"""common.py -- what the end-to-end scripts share besides the X server: waiting for a file a
child writes, and a test case's scratch folder and children, ended and removed after each case.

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
