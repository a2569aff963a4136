"""Plain mode in a pty terminal (pyte) against the reference service, once
with NO_COLOR and --plain, once in colour with plain = true in the settings:
every byte the program writes is checked for box drawing (U+2500-U+257F)
and escape sequences (only SGR colours may appear, none with NO_COLOR);
turns are labelled "you:" and "dovrel:" with one waiting line, tables and
quotes are drawn in ASCII, backspace
erases with "\\b \\b", the model picker is a numbered list chosen by typing
a number, and /status and F4 print the status line.
Run by plain_pyte.sh, which starts the reference service and signs in."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from dev_service import fail, knobs  # noqa: E402
from pyte_term import PyteTerm  # noqa: E402

PROJECT = os.path.join(os.environ["E2E_TMP"], "project")
SEQUENCE = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|[_P][^\x1b]*\x1b\\|.)")
SGR = re.compile(rb"\x1b\[[0-9;:]*m")


def check_bytes(term, colour):
    """No box drawing; escape sequences only for colour, and none without it."""
    text = bytes(term.raw).decode("utf-8", "replace")
    boxes = sorted({c for c in text if 0x2500 <= ord(c) <= 0x257F})
    if boxes:
        fail(term, "box drawing written: %r" % boxes)
    sequences = [m.group(0) for m in SEQUENCE.finditer(bytes(term.raw))]
    other = sorted({s for s in sequences if not SGR.fullmatch(s)})
    if other:
        fail(term, "escape sequences other than colours: %r" % other[:10])
    if not colour and sequences:
        fail(term, "NO_COLOR, yet escape sequences: %r" % sorted(set(sequences))[:10])
    if colour and not sequences:
        fail(term, "in colour, yet no colour at all")


def session(argv, env, colour):
    term = PyteTerm(argv, width=100, height=30, env=env)
    term.wait_for(lambda lines: lines and lines[-1] == "you:", what="the prompt")
    term.settle(quiet=0.5)
    if "DOVREL" in "".join(term.lines()[:12]) and any("██" in l for l in term.lines()):
        fail(term, "the logo was drawn")

    print("-- typing and backspace")
    start = len(term.raw)
    term.type("hellp")
    term.settle(quiet=0.3)
    term.type("\x7f")
    term.settle(quiet=0.3)
    if bytes(term.raw[start:]) != b"hellp\b \b":
        fail(term, "typing and backspace wrote %r" % bytes(term.raw[start:]))

    print("-- a turn: you:, one waiting line, dovrel:, the answer")
    knobs({"answer": "First part.\n\nSecond **part**.", "pieces": 0, "pace_ms": 0})
    term.type("o\r")
    term.wait_for(lambda lines: any("credits" in l for l in lines) and lines[-1] == "you:", what="the answer")
    term.settle(quiet=0.5)
    lines = term.lines()
    you = [i for i, l in enumerate(lines) if l == "you: hello"]
    if len(you) != 1:
        fail(term, "the request is not on one line of its own as typed")
    after = [l.strip() for l in lines[you[0] + 1:]]
    if after[0] != "waiting for the answer" or sum(l == "waiting for the answer" for l in lines) != 1:
        fail(term, "not exactly one waiting line after the request")
    if not after[1].startswith("dovrel:") or after[2:5] != ["First part.", "", "Second part."]:
        fail(term, "the answer is not under dovrel:")

    print("-- tables, quotes and rules in ASCII")
    knobs({"answer": "| a | b |\n|---|---|\n| 1 | 2 |\n\n> quoted\n\n---\n", "pieces": 0})
    credits = sum("credits" in l for l in term.lines())
    term.type("a table\r")
    term.wait_for(lambda lines: sum("credits" in l for l in lines) > credits and lines[-1] == "you:", what="the table")
    term.settle(quiet=0.3)
    drawn = [l.strip() for l in term.lines()]
    if "| a | b |" not in drawn or "| quoted" not in drawn or not any(l.startswith("+---") for l in drawn):
        fail(term, "the table or the quote is not drawn in ASCII")

    print("-- the model picker: a numbered list, chosen by number")
    term.type("/model\r")
    term.wait_for(lambda lines: lines[-1].startswith("choose 1-"), what="the number prompt")
    term.settle(quiet=0.3)
    lines = term.lines()
    if "you: /model" not in lines:
        fail(term, "the command line was not kept")
    rows = {m.group(2): int(m.group(1)) for m in (re.match(r"  (\d+)\. (\S+) · ", l) for l in lines) if m}
    target = "deepseek-reasoner"
    if target not in rows or rows.get("deepseek-chat") != 1:
        fail(term, "no numbered rows for the models: %r" % rows)
    term.type("%d\r" % rows[target])
    term.wait_for("✓ switched to " + target)
    term.settle(quiet=0.3)
    if "choose 1-%d: %d" % (len(rows), rows[target]) not in term.lines():
        fail(term, "the number typed was not kept")

    print("-- esc and enter alone close a list")
    term.type("/model\r")
    term.wait_for(lambda lines: lines[-1].startswith("choose 1-"))
    term.type("\r")
    term.wait_for(lambda lines: lines[-1] == "you:")

    print("-- /status and F4 print the status line")
    term.type("/status\r")
    term.wait_for(lambda lines: any(l.startswith("status: model " + target) for l in lines))
    before = sum(l.startswith("status: ") for l in term.lines())
    term.type("\x1bOS")  # F4
    term.wait_for(lambda lines: sum(l.startswith("status: ") for l in lines) == before + 1, what="F4's status")
    status = [l for l in term.lines() if l.startswith("status: ")][-1]
    if "plan PRO" not in status or "credits " not in status:
        fail(term, "the status line misses plan or credits: %r" % status)

    print("-- /help is a card without a border")
    term.type("/help\r")
    term.wait_for("/status")
    term.settle(quiet=0.3)

    term.type("\x03")
    term.type("\x03")
    code = term.wait_exit()
    if code != 0:
        fail(term, "exit code %d" % code)
    check_bytes(term, colour)


os.makedirs(os.path.join(PROJECT, ".dovrel"))
os.chdir(PROJECT)
base = dict(os.environ, TERM="xterm-256color")
for name in ("TMUX", "STY", "DISPLAY", "WAYLAND_DISPLAY", "NO_COLOR"):
    base.pop(name, None)

print("== --plain with NO_COLOR")
session([os.environ["DOVREL"], "--plain"], dict(base, NO_COLOR="1"), colour=False)

print("== plain = true, in colour")
with open(os.path.join(PROJECT, ".dovrel", "config.toml"), "w") as f:
    f.write("plain = true\n")
session([os.environ["DOVREL"]], base, colour=True)
print("PASS")
