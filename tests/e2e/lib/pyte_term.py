"""A terminal that does not re-flow lines, for end-to-end tests: Debian's
python3-pyte driven through a pseudo-terminal. Like xterm, it cuts lines when
it narrows; it answers cursor position queries; it keeps a scroll-back.

    term = PyteTerm(["dovrel", "--no-intro"], width=110, height=30)
    term.wait_for("Ask anything")
    term.type("hello\r")
    term.resize(80, 30)
    lines = term.lines()      # scroll-back and screen, trailing blanks trimmed
"""
import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

import pyte


class PyteTerm:
    def __init__(self, argv, width, height, env=None):
        self.screen = pyte.HistoryScreen(width, height, history=10000, ratio=1.0)
        self.stream = pyte.ByteStream(self.screen)
        self.screen.write_process_input = self._answer
        self.received = 0  # bytes the program wrote
        self.raw = bytearray()  # and the bytes themselves, for sequences the screen does not show
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execvpe(argv[0], argv, env if env is not None else os.environ)
            finally:
                os._exit(127)
        self._set_size(width, height)

    def _answer(self, text):  # the terminal's replies (cursor position)
        os.write(self.fd, text.encode())

    def _set_size(self, width, height):
        # The kernel sends the program SIGWINCH.
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", height, width, 0, 0))

    def pump(self, seconds):
        """Reads and interprets output for `seconds`; returns the bytes read."""
        end = time.monotonic() + seconds
        got = 0
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return got
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:  # the program ended
                return got
            if not data:
                return got
            got += len(data)
            self.received += len(data)
            self.raw += data
            self.stream.feed(data)

    def wait_for(self, test, seconds=30, what=None):
        """Pumps until test(lines) holds (a text: some line contains it)."""
        check = (lambda lines: any(test in l for l in lines)) if isinstance(test, str) else test
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if check(self.lines()):
                return
            self.pump(0.05)
        raise AssertionError("timed out waiting for %s\n%s" % (what or test, self.dump()))

    def settle(self, quiet=1.0, seconds=30):
        """Pumps until the program has written nothing for `quiet` seconds."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.pump(quiet) == 0:
                return
        raise AssertionError("the program never went quiet\n" + self.dump())

    def type(self, text):
        os.write(self.fd, text.encode())

    def resize(self, width, height):
        self.screen.resize(height, width)
        self._set_size(width, height)

    def lines(self):
        def text(line):
            return "".join(line[x].data for x in sorted(line)).rstrip() if line else ""

        rows = [text(l) for l in self.screen.history.top] + [l.rstrip() for l in self.screen.display]
        while rows and not rows[-1]:
            rows.pop()
        return rows

    def dump(self):
        return "\n".join("%3d|%s" % (i, l) for i, l in enumerate(self.lines()))

    def wait_exit(self, seconds=10):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, signal.SIGKILL)
        raise AssertionError("the program did not end\n" + self.dump())
