"""A real terminal that re-flows lines, for end-to-end tests: kitty on a
private virtual X display (Xvfb, started here), driven through its remote
control. The same calls as PyteTerm's, read back with `kitty @ get-text`
(which joins the rows a long line wrapped onto).

    term = KittyTerm(["dovrel", "--no-intro"], width=110, height=30)
    term.wait_for("Ask anything")
    term.resize(80, 30)
    lines = term.logical()
"""
import glob
import os
import shutil
import subprocess
import tempfile
import time

from pyte_term import Waits

CONFIG = """allow_remote_control yes
listen_on unix:{folder}/kitty
remember_window_size no
initial_window_width {width}c
initial_window_height {height}c
confirm_os_window_close 0
resize_debounce_time 0
scrollback_lines 10000
font_size 8
"""


def available():
    return shutil.which("kitty") is not None and shutil.which("Xvfb") is not None


class KittyTerm(Waits):
    poll = 0.1  # each look is a remote-control call

    def __init__(self, argv, width, height, env=None):
        self.folder = tempfile.mkdtemp(prefix="kitty-term.")
        self.status_file = os.path.join(self.folder, "status")
        display = 90
        while os.path.exists("/tmp/.X%d-lock" % display) or os.path.exists("/tmp/.X11-unix/X%d" % display):
            display += 1
        self.xvfb = subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", "3000x2000x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 20
        while not os.path.exists("/tmp/.X11-unix/X%d" % display):
            if time.monotonic() > end or self.xvfb.poll() is not None:
                self.close()
                raise AssertionError("Xvfb did not start")
            time.sleep(0.05)
        display = str(display)
        config = os.path.join(self.folder, "kitty.conf")
        with open(config, "w") as f:
            f.write(CONFIG.format(folder=self.folder, width=width, height=height))
        run = dict(env if env is not None else os.environ, DISPLAY=":" + display, LIBGL_ALWAYS_SOFTWARE="1")
        run.pop("KITTY_LISTEN_ON", None)
        # The window stays open after the program ends, to be read.
        wrapper = ['sh', '-c', '"$@"; echo $? > "$0"; exec sleep 600', self.status_file] + list(argv)
        self.log = os.path.join(self.folder, "kitty.log")
        with open(self.log, "w") as log:
            self.kitty = subprocess.Popen(["kitty", "--config", config, "--"] + wrapper, env=run,
                                          stdout=log, stderr=log)
        end = time.monotonic() + 30
        while not self._socket():
            if time.monotonic() > end or self.kitty.poll() is not None:
                with open(self.log) as f:
                    said = f.read()
                self.close()
                raise AssertionError("kitty did not start: " + said)
            time.sleep(0.1)

    def _socket(self):
        found = [p for p in glob.glob(os.path.join(self.folder, "kitty*")) if not p.endswith((".conf", ".log"))]
        return found[0] if found else None

    def _remote(self, *args, data=None):
        out = subprocess.run(["kitty", "@", "--to", "unix:" + self._socket()] + list(args), input=data,
                             capture_output=True, timeout=20)
        if out.returncode != 0:
            raise AssertionError("kitty @ %s: %s" % (" ".join(args), out.stderr.decode(errors="replace")))
        return out.stdout.decode(errors="replace")

    def type(self, text):
        self._remote("send-text", "--stdin", data=text.encode())

    def resize(self, width, height):
        self._remote("resize-os-window", "--width", str(width), "--height", str(height), "--unit", "cells")

    def _text(self, extent):
        rows = self._remote("get-text", "--extent", extent).split("\n")
        rows = [r.rstrip() for r in rows]
        while rows and not rows[-1]:
            rows.pop()
        return rows

    def logical(self):
        """Scroll-back and screen as logical lines, trailing blanks trimmed."""
        return self._text("all")

    lines = logical

    def screen_rows(self):
        """The screen's lines (wrapped rows joined), blank ones at the bottom kept."""
        text = self._remote("get-text", "--extent", "screen")
        return [r.rstrip() for r in text.removesuffix("\n").split("\n")]

    def pump(self, seconds):
        time.sleep(seconds)
        return 0

    def settle(self, quiet=1.0, seconds=30):
        """Waits until the text has not changed for `quiet` seconds."""
        end = time.monotonic() + seconds
        last, since = None, time.monotonic()
        while time.monotonic() < end:
            now = self.lines()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
            time.sleep(0.1)
        raise AssertionError("the program never went quiet\n" + self.dump())

    def wait_exit(self, seconds=10):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if os.path.exists(self.status_file):
                with open(self.status_file) as f:
                    status = f.read().strip()
                if status:
                    return int(status)
            time.sleep(0.1)
        raise AssertionError("the program did not end\n" + self.dump())

    def close(self):
        for p in (self.kitty, getattr(self, "xvfb", None)):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.folder, ignore_errors=True)
