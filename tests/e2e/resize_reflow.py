"""The chat screen resized again and again, idle and while an answer streams,
in terminals that cut lines (an emulator like xterm) and that re-flow them:
an emulator that re-flows the screen's rows keeping its top (as kitty does),
one that re-flows the whole buffer keeping its bottom (as VTE does), and
kitty itself on a virtual display when kitty and Xvfb are installed. After
every resize nothing of the live region is left in the scroll-back, every
line of the conversation is there exactly once, and the region stands at
the bottom of the screen. Run by resize_reflow.sh, which starts the
reference service and signs in."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import kitty_term  # noqa: E402
from dev_service import knobs  # noqa: E402
from pyte_term import PyteTerm  # noqa: E402

PLACEHOLDER = "Ask anything  ·  / for commands"
STATUS = "│  PRO  │"
HEIGHT = 30
IDLE_WIDTHS = (80, 110, 64, 96, 110)
STREAM_WIDTHS = (80, 100, 70, 110, 90, 110)
SECTIONS = 24


class Failure(Exception):
    pass


class Check:
    def __init__(self, kind):
        self.kind = kind
        argv = [os.environ["DOVREL"], "--no-intro"]
        if kind == "kitty":
            self.term = kitty_term.KittyTerm(argv, 110, HEIGHT)
        else:
            self.term = PyteTerm(argv, 110, HEIGHT, reflow=None if kind == "cut" else kind)
        self.narrowest = 110

    def fail(self, message):
        raise Failure("%s terminal: %s\n%s" % (self.kind, message, self.term.dump()))

    def texts(self):
        """The conversation as lines: re-flowed rows joined, and in a terminal
        that cuts, every line cut to what the narrowest window kept."""
        lines = self.term.logical()
        if self.kind == "cut":
            lines = [l[:self.narrowest - 2].rstrip() for l in lines]
        return lines

    def transcript(self):
        """The lines above the live region (which starts at the input box's top)."""
        lines = self.texts()
        boxes = [i for i, l in enumerate(lines) if l.lstrip().startswith("╭")]
        if not boxes:
            self.fail("no input box")
        rows = lines[:boxes[-1]]
        while rows and not rows[-1]:
            rows.pop()
        return rows

    def expect_region(self, when):
        lines = self.texts()
        for what, text in (("input box", PLACEHOLDER), ("status line", STATUS)):
            if sum(text in l for l in lines) != 1:
                self.fail("%s: the %s is not there exactly once" % (when, what))
        screen = self.term.screen_rows()
        if STATUS not in screen[-1]:
            self.fail("%s: the status line is not the screen's last row" % when)

    def resize(self, width):
        self.narrowest = min(self.narrowest, width)
        self.term.resize(width, HEIGHT)

    def idle_resizes(self):
        before = self.transcript()
        for width in IDLE_WIDTHS:
            self.resize(width)
            self.term.settle(quiet=0.5)
            when = "idle at %d columns" % width
            self.expect_region(when)
            if self.kind == "cut":  # what the terminal cut stays cut
                before = [l[:self.narrowest - 2].rstrip() for l in before]
            got = self.transcript()
            if got != before:
                import difflib
                diff = "\n".join(difflib.unified_diff(before, got, "before", when, lineterm=""))
                self.fail("%s: the conversation above the input changed\n%s" % (when, diff))

    def streaming_resizes(self):
        sections = ["# Long answer\n\nIt starts here.\n"]
        for n in range(1, SECTIONS + 1):
            sections.append("## Part %d\n\nParagraph %d of the long answer, which goes on for a while so that "
                            "its lines wrap when the window narrows.\n\n```sh\necho part-%d\n```\n" % (n, n, n))
        knobs({"answer": "\n".join(sections), "pace_ms": 12})
        self.term.type("now a long one\r")
        self.term.wait_for("Paragraph 2 of", what="the long answer's start")
        for width in STREAM_WIDTHS:
            self.resize(width)
            self.term.pump(0.6)
        ended = lambda lines: any("echo part-%d" % SECTIONS in l for l in lines) and \
            any(PLACEHOLDER in l for l in lines) and any(" credits" in l for l in lines[-12:])
        self.term.wait_for(ended, seconds=90, what="the end of the long answer")
        self.term.settle(quiet=0.5)
        self.expect_region("after the long answer")
        lines = self.transcript()
        mine = lines[lines.index("❯ now a long one"):] if "❯ now a long one" in lines else self.fail(
            "the long answer's request is not above the input")
        if sum(l.startswith("◆ ") for l in mine) != 1:
            self.fail("the answer's header line is not there exactly once (a copy of the live region?)")
        if any(l.lstrip()[:1] in ("╭", "╰", "│") for l in mine):
            self.fail("a piece of the input box is left above the input")
        # Words are wrapped at the width the terminal had when they were
        # printed; each paragraph and code line is there once.
        text = re.sub(r"\s+", " ", " ".join(mine))
        for n in range(1, SECTIONS + 1):
            for marker in ("Paragraph %d of the long answer" % n, "echo part-%d" % n, "Part %d" % n):
                found = len(re.findall(re.escape(marker) + r"(?!\d)", text))
                if found != 1:
                    self.fail("%r is there %d times, not once" % (marker, found))

    def menus_close(self):
        """F2, F3 and /sessions open a menu taller than the input; once it
        closes the input and the status line are at the bottom again."""
        before = self.transcript()
        for keys, title in (("\x1bOQ", "main menu"), ("\x1bOR", "Choose a model"),
                            ("/sessions\r", "Resume a conversation")):
            self.term.type(keys)
            self.term.wait_for(title, what="the menu %r" % title)
            self.term.settle(quiet=0.3)
            self.term.type("\x1b")
            self.term.wait_for(lambda lines: not any(title in l for l in lines[-30:]), what="the menu to close")
            self.term.settle(quiet=0.5)
            self.expect_region("after the menu %r closed" % title)
            if self.transcript()[:len(before)] != before:
                self.fail("the conversation changed under the menu %r" % title)

    def run(self):
        term = self.term
        knobs({"answer": "", "pace_ms": 5})  # the demo model's own answer first
        term.wait_for(PLACEHOLDER, what="the input box")
        term.type("show me how resizing works\r")
        term.wait_for(lambda lines: any("This is a canned answer" in l for l in lines) and
                      any(PLACEHOLDER in l for l in lines), what="the first answer")
        term.settle(quiet=0.5)
        if sum("This is a canned answer" in l for l in self.transcript()) != 1:
            self.fail("the first answer is not above the input exactly once")
        self.idle_resizes()
        self.streaming_resizes()
        self.idle_resizes()
        self.menus_close()
        term.type("\x03")
        term.wait_for("press ctrl+c again to exit")
        term.type("\x03")
        if term.wait_exit() != 0:
            self.fail("a non-zero exit status")
        if any(PLACEHOLDER in l or STATUS in l for l in self.texts()):
            self.fail("the live region is left behind after exit")


def main():
    kinds = ["cut", "top", "bottom"] + (["kitty"] if kitty_term.available() else [])
    if os.environ.get("RESIZE_TERMINALS"):  # some of them: RESIZE_TERMINALS="kitty top"
        kinds = [k for k in kinds if k in os.environ["RESIZE_TERMINALS"].split()]
    failed = 0
    for kind in kinds:
        check = None
        try:
            check = Check(kind)
            check.run()
            print("resize_reflow: %s terminal passed" % kind)
        except (Failure, AssertionError) as e:
            failed += 1
            print("FAIL: %s" % e, file=sys.stderr)
        finally:
            if check is not None:
                check.term.close()
    print("resize_reflow: %d passed, %d failed" % (len(kinds) - failed, failed))
    sys.exit(1 if failed else 0)


main()
