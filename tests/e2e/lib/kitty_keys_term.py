"""A terminal that speaks the kitty keyboard protocol, for end-to-end tests
and the esc benchmark: PyteTerm answering the protocol's flags query
("ESC [ ? u") before pyte answers the device attributes (tests see the flags
pushed and popped in PyteTerm's `raw`).

    term = KittyTerm(["dovrel", "--no-intro"], width=100, height=30)
    term.wait_for("Ask anything")
    term.key(13, 2)           # shift+enter as the protocol reports it
"""
import os
import time

from pyte_term import PyteTerm


class KittyTerm(PyteTerm):
    def __init__(self, argv, width, height, env=None, speaks=True):
        self.speaks = speaks
        super().__init__(argv, width, height, env)

    def _took(self, data):
        if self.speaks and b"\x1b[?u" in data:
            os.write(self.fd, b"\x1b[?0u")  # before pyte's device attributes
        super()._took(data)

    def key(self, code, modifiers=1):
        """A key as the protocol reports it: CSI code ; modifiers u."""
        self.type("\x1b[%d;%du" % (code, modifiers) if modifiers != 1 else "\x1b[%du" % code)

    def wait_time(self, text, seconds=30):
        """Pumps until some line holds `text`; the seconds it took."""
        start = time.monotonic()
        self.wait_for(text, seconds)
        return time.monotonic() - start
