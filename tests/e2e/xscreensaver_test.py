#!/usr/bin/env python3
"""xscreensaver_test.py -- bbstro-saver under the real XScreenSaver daemon, on Xvfb.

The daemon runs as an unprivileged user (it launches no hack as root) with a HOME of its
own whose ~/.xscreensaver names the built hack. Activating it starts bbstro-saver on the
daemon's window (XSCREENSAVER_WINDOW), which then shows exactly a frame of the show;
deactivating it ends the hack.
"""
import argparse
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import xserver

SAVER = FINDER = None


def wait_for(what, check, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


class XScreenSaverTest(unittest.TestCase):
    def setUp(self):
        self.xvfb, self.display = xserver.start_xvfb(800, 600, wait_for_client=False)
        self.tmp = tempfile.mkdtemp()
        os.chmod(self.tmp, 0o755)
        self.home = os.path.join(self.tmp, "home")
        os.mkdir(self.home)
        # The hack is copied where the daemon's user can run it.
        self.hack = os.path.join(self.home, "bbstro-saver")
        shutil.copy(SAVER, self.hack)
        with open(os.path.join(self.home, ".xscreensaver"), "w") as f:
            f.write("timeout: 1:00:00\nlock: False\nfade: False\nunfade: False\nsplash: False\n"
                    "dpmsEnabled: False\nmode: one\nselected: 0\n"
                    'programs: "bbstro" %s --root \\n\n' % self.hack)
        self.as_user = []
        if os.geteuid() == 0:
            user = pwd.getpwnam("nobody")
            for d, _, files in os.walk(self.home):
                os.chown(d, user.pw_uid, user.pw_gid)
                for name in files:
                    os.chown(os.path.join(d, name), user.pw_uid, user.pw_gid)
            self.as_user = ["setpriv", "--reuid", str(user.pw_uid), "--regid", str(user.pw_gid), "--clear-groups"]
        self.env = {"HOME": self.home, "DISPLAY": self.display, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        self.log = open(os.path.join(self.tmp, "xscreensaver.log"), "w")
        # The daemon is not what is tested: one that does not answer (a machine of two busy
        # cores may be slow) is started once more; what it and the command said is shown if
        # it never does.
        said = []

        def answers():
            r = self.command("-time")
            said[:] = [r.stderr]
            return r.returncode == 0

        for attempt in (1, 2):
            self.daemon = subprocess.Popen(self.as_user + ["xscreensaver", "--no-splash", "--verbose"], env=self.env,
                                           stdout=self.log, stderr=subprocess.STDOUT)
            try:
                wait_for("the daemon", answers, timeout=30)
                break
            except AssertionError as e:
                self.daemon.kill()
                self.daemon.wait()
                if attempt == 2:
                    self.log.flush()
                    with open(self.log.name, encoding="utf-8", errors="replace") as f:
                        daemon_said = f.read()[-4000:]
                    self.log.close()
                    xserver.stop_xvfb(self.xvfb)
                    raise AssertionError("%s; xscreensaver said:\n%s\nxscreensaver-command said: %s"
                                         % (e, daemon_said, "".join(said))) from None

    def tearDown(self):
        self.command("-exit")
        try:
            self.daemon.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.daemon.kill()
            self.daemon.wait()
        for pid in self.hacks():
            os.kill(pid, 9)
        self.log.close()
        xserver.stop_xvfb(self.xvfb)
        shutil.rmtree(self.tmp)

    def command(self, *args):
        return subprocess.run(self.as_user + ["xscreensaver-command", *args], env=self.env, capture_output=True,
                              text=True)

    def hacks(self):
        """Pids of the running copies of our hack."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink("/proc/%s/exe" % pid) == self.hack:
                    found.append(int(pid))
            except OSError:
                pass
        return found

    def daemon_log(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()[-3000:]

    def test_activate_shows_the_show_and_deactivate_ends_it(self):
        # A daemon just started may not take the request yet: asked again until the hack runs.
        def started():
            if not self.hacks():
                r = self.command("-activate")
                time.sleep(0.5)
                if not self.hacks():
                    self.last_answer = r.stdout + r.stderr
                    return None
            return self.hacks()[0]

        self.last_answer = ""
        try:
            pid = wait_for("bbstro-saver to start", started)
        except AssertionError as e:
            raise AssertionError("%s; xscreensaver-command said %r; the daemon's log:\n%s"
                                 % (e, self.last_answer, self.daemon_log()))
        with open("/proc/%d/environ" % pid, "rb") as f:
            environ = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)
        window = environ[b"XSCREENSAVER_WINDOW"].decode()
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            self.assertEqual(f.read().split(b"\0")[1], b"--root")
        time.sleep(1.0)  # a few frames in
        frame = None
        for _ in range(4):
            shot = os.path.join(self.tmp, "shot.ppm")
            subprocess.run(["import", "-display", self.display, "-window", window, "-depth", "8", "ppm:" + shot],
                           check=True)
            r = subprocess.run([FINDER, shot], capture_output=True, text=True)
            if r.returncode == 0:
                frame = int(r.stdout.split()[0])
                break
        self.assertIsNotNone(frame, "the daemon's window shows no frame of the show: " + r.stdout + self.daemon_log())
        self.assertEqual(self.hacks(), [pid], "still running")

        r = self.command("-deactivate")
        self.assertEqual(r.returncode, 0, r.stderr + self.daemon_log())
        try:
            wait_for("bbstro-saver to end", lambda: not self.hacks() or None, timeout=10)
        except AssertionError as e:
            raise AssertionError("%s; the daemon's log:\n%s" % (e, self.daemon_log()))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--saver", required=True)
    parser.add_argument("--frames", required=True)
    args, rest = parser.parse_known_args()
    SAVER, FINDER = os.path.abspath(args.saver), os.path.abspath(args.frames)
    xserver.require_tools("xscreensaver_test.py", ("Xvfb", "import", "xscreensaver", "xscreensaver-command", "setpriv"))
    unittest.main(argv=[sys.argv[0], "-v", *rest])
