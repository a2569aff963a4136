"""The chat screen in a terminal that speaks the kitty keyboard protocol
(see lib/kitty_keys_term.py): the flags are pushed once the terminal said it
speaks it and popped at the end; shift+enter breaks the line without
sending; a reported esc stops an answer; ctrl+c as the protocol reports it
quits. In a terminal that does not answer the query nothing is pushed."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from dev_service import chats, knobs  # noqa: E402
from kitty_keys_term import KittyTerm  # noqa: E402

DOVREL = os.environ["DOVREL"]


def expect(cond, what, term):
    if not cond:
        raise AssertionError(what + "\n" + term.dump())


term = KittyTerm([DOVREL, "--no-intro"], width=100, height=30)
term.wait_for("Ask anything")
expect(term.raw.count(b"\x1b[>1u") == 1, "disambiguate not pushed once", term)

# shift+enter: a second line, nothing sent.
term.type("line one")
term.key(13, 2)
term.type("line two")
term.wait_for("line two")
rows = term.lines()
one = next(i for i, r in enumerate(rows) if "line one" in r)
expect("line two" in rows[one + 1], "shift+enter made no second line", term)
expect(chats() == 0, "shift+enter sent the request", term)
term.key(99, 5)  # ctrl+c: clears the input
term.wait_for(lambda lines: not any("line two" in l for l in lines), what="the input cleared")

# A reported esc stops an answer.
knobs({"pace_ms": 300})
term.type("tell me a long story\r")
term.wait_for("esc to stop")
term.key(27)
term.wait_for("interrupted", seconds=10)

# ctrl+c twice, as reported: the program ends and pops the flags.
term.key(99, 5)
term.key(99, 5)
code = term.wait_exit()
expect(code == 0, "exit status %d" % code, term)
expect(term.raw.rfind(b"\x1b[<u") > term.raw.rfind(b"\x1b[>1u"), "flags not popped at the end", term)

# A terminal that does not answer the query gets nothing pushed.
plain = KittyTerm([DOVREL, "--no-intro"], width=100, height=30, speaks=False)
plain.wait_for("Ask anything")
expect(b"\x1b[>1u" not in plain.raw, "pushed flags to a terminal that does not speak them", plain)
plain.type("\x03\x03")
expect(plain.wait_exit() == 0, "plain terminal: bad exit", plain)
print("kitty: ok")
