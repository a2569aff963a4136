"""The chat screen in a terminal that does not re-flow lines (pyte, like
xterm): an idle screen writes nothing, and narrowing then widening the
window after an answer keeps every line of the conversation exactly once,
also after a long answer whose blocks went to the scroll-back as they came.
Run by resize_pyte.sh, which starts the reference service and signs in."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from dev_service import fail, knobs  # noqa: E402
from pyte_term import PyteTerm  # noqa: E402

PLACEHOLDER = "Ask anything  ·  / for commands  ·  @ to attach a file"
CUT = 78  # a terminal that narrows to 80 columns keeps this much of each line


def transcript(lines):
    """The lines above the live region (which starts at the input box's top)."""
    top = max(i for i, l in enumerate(lines) if l.lstrip().startswith("╭"))
    rows = lines[:top]
    while rows and not rows[-1]:
        rows.pop()
    return [r[:CUT].rstrip() for r in rows]


def expect_idle(term, when):
    term.settle(quiet=1.0)
    wrote = term.pump(5.0)
    print("idle %s: %d bytes in 5 s" % (when, wrote))
    if wrote != 0:
        fail(term, "the idle chat screen wrote %d bytes in 5 s (%s)" % (wrote, when))


def expect_whole(term, want, when):
    lines = term.lines()
    if sum(PLACEHOLDER[:40] in l for l in lines) != 1:
        fail(term, "%s: the input box is not there exactly once" % when)
    got = transcript(lines)
    if got != want:
        import difflib
        diff = "\n".join(difflib.unified_diff(want, got, "before", when, lineterm=""))
        fail(term, "%s: the conversation above the input changed\n%s" % (when, diff))


def narrow_and_widen(term, before):
    for width in (80, 110, 90, 110):
        term.resize(width, 30)
        term.settle(quiet=0.5)
        expect_whole(term, before, "at %d columns" % width)


def long_answer(term, first):
    """Streams an answer three times as tall as the window; returns the
    conversation above the input once it has ended, every block there once."""
    sections = ["# Long answer\n\nIt starts here.\n"]
    for n in range(1, 31):
        sections.append("## Part %d\n\nParagraph %d of the long answer.\n\n```sh\necho part-%d\n```\n" % (n, n, n))
    knobs({"answer": "\n".join(sections), "pace_ms": 5})
    term.type("now a long one\r")
    ended = lambda lines: any("echo part-30" in l for l in lines) and \
        any(PLACEHOLDER[:40] in l for l in lines) and any(" credits" in l for l in lines[-12:])
    term.wait_for(ended, seconds=60, what="the end of the long answer")
    after = transcript(term.lines())
    mine = after[after.index("❯ now a long one"):] if "❯ now a long one" in after else []
    if not mine:
        fail(term, "the long answer's request is not above the input")
    if sum(l.startswith("◆ ") for l in mine) != 1:
        fail(term, "the long answer's header line is not there exactly once")
    for n in range(1, 31):
        for text in ("Paragraph %d of the long" % n, "echo part-%d" % n):
            if sum(re.search(re.escape(text) + r"(?!\d)", l) is not None for l in mine) != 1:
                fail(term, "expected %r exactly once in the long answer" % text)
    if after[:len(first)] != first:
        fail(term, "the earlier conversation changed while the long answer streamed")
    return after


def main():
    dovrel = os.environ["DOVREL"]
    term = PyteTerm([dovrel, "--no-intro"], 110, 30)
    term.wait_for(PLACEHOLDER[:40], what="the input box")
    expect_idle(term, "after start")

    term.type("show me how resizing works\r")
    answered = lambda lines: any("This is a canned answer" in l for l in lines) and \
        any(PLACEHOLDER[:40] in l for l in lines)
    term.wait_for(answered, what="the finished answer")
    expect_idle(term, "after an answer")

    lines = term.lines()
    before = transcript(lines)
    for text in ("Hello from the Dovrel demo model", "This is a canned answer", "❯ show me how resizing works"):
        if sum(text in l for l in before) != 1:
            fail(term, "expected one line with %r above the input" % text)

    narrow_and_widen(term, before)

    before = long_answer(term, before)
    expect_idle(term, "after a long answer")
    narrow_and_widen(term, before)

    term.type("\x03")
    term.wait_for("press ctrl+c again to exit")
    term.type("\x03")
    status = term.wait_exit()
    if status != 0:
        fail(term, "exit status %d" % status)
    lines = term.lines()
    for leftover in (PLACEHOLDER[:40], "press ctrl+c again to exit"):
        if any(leftover in l for l in lines):
            fail(term, "left behind after exit: %r" % leftover)
    got = [l[:CUT].rstrip() for l in lines]
    while got and not got[-1]:
        got.pop()
    if got != before:
        fail(term, "the conversation changed on exit")
    print("resize_pyte: 1 passed, 0 failed")


main()
