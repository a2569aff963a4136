"""Terminals for end-to-end tests: Debian's python3-pyte driven through a
pseudo-terminal. They answer cursor position queries and keep a scroll-back.
PyteTerm does not re-flow lines: like xterm, it cuts them when it narrows.
With `reflow` set it re-flows them the way kitty ("top") or a VTE terminal
("bottom") does (see ReflowScreen).

    term = PyteTerm(["dovrel", "--no-intro"], width=110, height=30)
    term.wait_for("Ask anything")
    term.type("hello\r")
    term.resize(80, 30)
    lines = term.lines()      # scroll-back and screen, trailing blanks trimmed
    texts = term.logical()    # the same with re-flowed rows joined again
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
from pyte import modes


def _blank(char):
    return char.data in (" ", "")


class ReflowScreen(pyte.HistoryScreen):
    """A screen that remembers which rows the cursor left by wrapping at the
    right margin and re-flows on a resize: the rows of each logical line (a
    row and the rows it wrapped onto) are joined and cut again at the new
    width, the cursor moving with its cell. Blank rows below the last row
    with text or the cursor are not kept.

    anchor "top" (kitty): the screen's rows are re-flowed on their own; rows
    that no longer fit go into the scroll-back from the top, and a widened
    screen takes nothing back from it.
    anchor "bottom" (VTE): the scroll-back and the screen are re-flowed as
    one, and the screen shows the last rows: widening brings rows back from
    the scroll-back."""

    def __init__(self, columns, lines, anchor, history=10000):
        super().__init__(columns, lines, history=history, ratio=1.0)
        self.anchor = anchor

    def draw(self, data):
        for char in data:
            if self.cursor.x == self.columns and modes.DECAWM in self.mode and pyte.screens.wcwidth(char) > 0:
                self.buffer[self.cursor.y].wrapped = True
            super().draw(char)

    def erase_in_line(self, how=0, private=False):
        if how in (0, 2):
            self.buffer[self.cursor.y].wrapped = False
        super().erase_in_line(how, private)

    def erase_in_display(self, how=0):
        first = {0: self.cursor.y, 1: 0}.get(how, 0)
        last = self.cursor.y if how == 1 else self.lines - 1
        for y in range(first, last + 1):
            self.buffer[y].wrapped = False
        super().erase_in_display(how)

    def _logical(self, rows, cursor):
        """Joins rows into logical lines: lists of cells, where the cursor
        (row index, column) falls: (line index, offset), and whether the last
        line goes on beyond the rows (its last row wrapped)."""
        lines, cells, at = [], [], None
        for i, row in enumerate(rows):
            wrapped = getattr(row, "wrapped", False)
            # A wrapped row is full (or the cut end of a longer line).
            width = max((x + 1 for x in row if wrapped or not _blank(row[x])), default=0)
            if cursor and cursor[0] == i:
                at = (len(lines), len(cells) + cursor[1])
            cells.extend(row[x] for x in range(width))
            if not wrapped:
                lines.append(cells)
                cells = []
        if cells:
            lines.append(cells)
        return lines, at, bool(cells)

    def _cut(self, lines, at, open_end, columns):
        rows, spot = [], None
        for n, cells in enumerate(lines):
            first = len(rows)
            chunks = [cells[i:i + columns] for i in range(0, len(cells), columns)] or [[]]
            for k, chunk in enumerate(chunks):
                row = pyte.screens.StaticDefaultDict(self.default_char)
                row.update(enumerate(chunk))
                row.wrapped = k < len(chunks) - 1 or (open_end and n == len(lines) - 1)
                rows.append(row)
            if at and at[0] == n:
                k = min(at[1] // columns, len(chunks) - 1)
                spot = (first + k, min(at[1] - k * columns, columns - 1))
        return rows, spot

    def resize(self, lines=None, columns=None):
        lines, columns = lines or self.lines, columns or self.columns
        if (lines, columns) == (self.lines, self.columns):
            return
        used = max([y for y in range(self.lines) if any(not _blank(c) for c in self.buffer[y].values())] +
                   [self.cursor.y])
        screen = [self.buffer[y] for y in range(used + 1)]
        history = list(self.history.top)
        cursor = (self.cursor.y, self.cursor.x)
        if self.anchor == "bottom":
            rows, spot = self._cut(*self._logical(history + screen, (len(history) + cursor[0], cursor[1])), columns)
            keep = max(len(rows) - lines, 0)
        else:
            old, _ = self._cut(*self._logical(history, None), columns)
            rows, spot = self._cut(*self._logical(screen, cursor), columns)
            keep = len(old) + max(len(rows) - lines, 0)
            rows = old + rows
            spot = (spot[0] + len(old), spot[1])
        self.history.top.clear()
        self.history.top.extend(rows[:keep])
        self.buffer.clear()
        for y, row in enumerate(rows[keep:]):
            self.buffer[y] = row
        self.lines, self.columns = lines, columns
        self.set_margins()
        self.cursor.y = max(spot[0] - keep, 0)
        self.cursor.x = spot[1]
        self.dirty.update(range(lines))

    def logical(self):
        """Scroll-back and screen as logical lines, trailing blanks trimmed."""
        rows = list(self.history.top) + [self.buffer[y] for y in range(self.lines)]
        lines, _, _ = self._logical(rows, None)
        texts = ["".join(c.data for c in cells).rstrip() for cells in lines]
        while texts and not texts[-1]:
            texts.pop()
        return texts


class Waits:
    """The waiting both terminals share, over their lines() and pump()."""

    poll = 0.05  # seconds between looks at the lines

    def wait_for(self, test, seconds=30, what=None):
        """Pumps until test(lines) holds (a text: some line contains it)."""
        check = (lambda lines: any(test in l for l in lines)) if isinstance(test, str) else test
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if check(self.lines()):
                return
            self.pump(self.poll)
        raise AssertionError("timed out waiting for %s\n%s" % (what or test, self.dump()))

    def dump(self):
        return "\n".join("%3d|%s" % (i, l) for i, l in enumerate(self.lines()))


class PyteTerm(Waits):
    def __init__(self, argv, width, height, env=None, reflow=None):
        if reflow:
            self.screen = ReflowScreen(width, height, reflow)
        else:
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
            self._took(data)

    def _took(self, data):
        """What the program wrote: kept, then shown."""
        self.raw += data
        self.stream.feed(data)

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

    def logical(self):
        """lines() with the rows a re-flowing screen wrapped joined again."""
        return self.screen.logical() if isinstance(self.screen, ReflowScreen) else self.lines()

    def screen_rows(self):
        """The screen's rows, blank ones at the bottom kept."""
        return [l.rstrip() for l in self.screen.display]

    def close(self):
        pass

    def wait_exit(self, seconds=10):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, signal.SIGKILL)
        raise AssertionError("the program did not end\n" + self.dump())
