"""xserver.py -- a private X server (Xvfb) for the end-to-end tests run beside others.

The server picks its own display number (-displayfd), so tests running at the same time never
meet; its number is read back from the pipe it writes to. The test scripts import this from
their own directory (a script's directory is first on its import path).
"""
import os
import shutil
import subprocess
import sys
import time
import unittest


def start_xvfb(width, height, *extra, wait_for_client=True):
    """Starts Xvfb with one width x height x 24 screen and the extra arguments; returns the
    server's process and its display (":N"). With wait_for_client it returns only once a client
    gets through (xdotool asks the screen's size): the first connection has been seen to fail
    otherwise."""
    r, w = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp", *extra],
        pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    with os.fdopen(r, "rb") as f:
        while not number.endswith(b"\n"):
            chunk = f.read(1)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
    display = ":" + number.decode().strip()
    if not wait_for_client:
        return proc, display
    env = dict(os.environ, DISPLAY=display)
    for _ in range(100):
        if subprocess.run(["xdotool", "getdisplaygeometry"], env=env, capture_output=True).returncode == 0:
            return proc, display
        time.sleep(0.05)
    raise RuntimeError("Xvfb on %s accepts no client" % display)


def stop_xvfb(proc):
    proc.terminate()
    proc.wait()


def window_named(title, env, what, timeout=30):
    """The id of the window whose whole name is `title`, waiting for it to appear; `what`
    names it in the failure."""
    end = time.time() + timeout
    while time.time() < end:
        r = subprocess.run(["xdotool", "search", "--name", "^%s$" % title], env=env, capture_output=True, text=True)
        if r.returncode == 0 and r.stdout.split():
            return r.stdout.split()[0]
        time.sleep(0.1)
    raise AssertionError("no %s window appeared" % what)


def assert_changes(look, first, what, timeout=30):
    """Looks again (`look()`) until what is seen differs from `first`. A moment's look is not
    enough on a loaded machine: a sanitizer build's show can stand still for a second there,
    and its frames come round again; `what` names the change in the failure."""
    end = time.time() + timeout
    while look() == first:
        if time.time() > end:
            raise AssertionError("%s: still %r after %d s" % (what, first, timeout))
        time.sleep(0.2)


def require_tools(script, tools):
    """Ends the script with one plain line when a program it runs is not installed."""
    for tool in tools:
        if not shutil.which(tool):
            sys.exit("%s: %s is missing (make test installs it)" % (script, tool))


def run_tests(start, stop, argv):
    """Runs the script's test cases between start() and stop() (stop runs whatever happens);
    the process's status is 0 when every case passed."""
    start()
    try:
        result = unittest.main(argv=[sys.argv[0], "-v", *argv], exit=False).result
    finally:
        stop()
    sys.exit(0 if result.wasSuccessful() else 1)
