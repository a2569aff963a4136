"""Milliseconds from an esc to "interrupted" on the screen while an answer
streams, through a pseudo-terminal (tests/e2e/lib/kitty_keys_term.py), median of
ROUNDS: the program argv[1] in a terminal that speaks the kitty keyboard
protocol when argv[2] is "kitty" (esc reported as CSI 27 u once the program
asked for it) or "kitty-byte" (the same terminal sending esc the old way, as
one lone byte), else in one that does not (a lone esc byte, told apart by a
time-out). Prints the median."""
import os
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e", "lib"))
from kitty_keys_term import KittyTerm  # noqa: E402

SPINNING = re.compile("◆ [a-z0-9.-]+  [⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏]")


def until(term, check, seconds=15):
    """Pumps in 2 ms steps until check(lines); fails after `seconds`."""
    end = time.monotonic() + seconds
    while not check(term.lines()):
        if time.monotonic() > end:
            raise AssertionError("timed out\n" + term.dump())
        term.pump(0.002)


program, mode = sys.argv[1], sys.argv[2]
rounds = int(os.environ.get("ROUNDS", "10"))
term = KittyTerm([program, "--no-intro"], width=100, height=30, speaks=mode.startswith("kitty"))
term.wait_for("Ask anything")
esc = "\x1b[27u" if mode == "kitty" and b"\x1b[>1u" in term.raw else "\x1b"
times = []
for i in range(rounds):
    term.type("tell me story %d\r" % i)
    until(term, lambda lines: any(SPINNING.search(l) for l in lines))
    start = time.monotonic()
    term.type(esc)
    until(term, lambda lines: any("interrupted" in l for l in lines))
    times.append((time.monotonic() - start) * 1000)
    until(term, lambda lines: not any(SPINNING.search(l) for l in lines))
term.type("\x03\x03")
term.wait_exit()
print("%.1f" % statistics.median(times))
