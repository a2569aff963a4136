"""The chat screen in a pty terminal (pyte) against the reference service:
focus reporting on while it runs and off at the end, focus events never
typed into the input, the bell and OSC 9 only for a slow answer while the
window is elsewhere, the context gauge and a refused oversize request, the
OSC 52 clipboard sequence wrapped for tmux, and /copy > file.
Run by flows_pyte.sh, which starts the reference service and signs in."""
import base64
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from dev_service import chats, fail  # noqa: E402
import dev_service  # noqa: E402
from pyte_term import PyteTerm  # noqa: E402

PROJECT = os.path.join(os.environ["E2E_TMP"], "project")
BOX = "─"  # the input box's edge: the screen is ready when it shows


def ask(term, text, knobs):
    """Sends `text` with the service answering as `knobs` say; returns the
    bytes the program wrote from the request until the answer ended."""
    dev_service.knobs(knobs)
    start = len(term.raw)
    before = chats()
    term.type(text + "\r")
    term.wait_for(lambda lines: chats() > before and any(" credits" in l for l in lines[-14:]) and
                  not any("esc to stop" in l for l in lines), seconds=60, what="the answer to " + text)
    term.settle(quiet=0.5)
    return bytes(term.raw[start:])


def command(term, text, expect):
    start = len(term.raw)
    term.type(text + "\r")
    term.wait_for(expect)
    term.settle(quiet=0.3)
    return bytes(term.raw[start:])


os.makedirs(os.path.join(PROJECT, ".dovrel"))
with open(os.path.join(PROJECT, ".dovrel", "config.toml"), "w") as f:
    f.write("notify_after = 1\n")
for n in (1, 2, 3):  # three attachments at the size limit: more than the model's context
    with open(os.path.join(PROJECT, "big%d.txt" % n), "w") as f:
        f.write(("lorem ipsum dolor sit amet %d\n" % n) * (204800 // 29))
os.chdir(PROJECT)

env = dict(os.environ, TMUX="/tmp/tmux-1000/default,4242,0", TERM_PROGRAM="WezTerm")
for name in ("DISPLAY", "WAYLAND_DISPLAY", "STY"):
    env.pop(name, None)
term = PyteTerm([os.environ["DOVREL"], "--no-intro"], width=110, height=30, env=env)
term.wait_for("Ask anything")
term.settle(quiet=0.5)
if b"\x1b[?1004h" not in term.raw:
    fail(term, "focus reporting was not switched on")

print("-- focus events are never typed into the input")
term.type("\x1b[O")
term.type("ab\x1b[I\x1b[Oc")
term.settle(quiet=0.3)
if not any("❯ abc" in l for l in term.lines()) or any("[O" in l or "[I" in l for l in term.lines()):
    fail(term, "focus reports reached the input")
term.type("\x7f\x7f\x7f")  # the window is out of focus now

slow = {"pieces": 14, "pace_ms": 100, "answer": ""}
print("-- a slow answer while elsewhere rings, with OSC 9")
got = ask(term, "first question", slow)
if b"\a\x1b]9;" not in got:  # the bell, then the notification
    fail(term, "no bell after a slow answer out of focus")
if b"\x1b]9;dovrel: answer ready \xc2\xb7 " not in got or b"s \xc2\xb7 deepseek-chat\a" not in got:
    fail(term, "no OSC 9 notification: %r" % got[-300:])

print("-- a quick answer says nothing")
got = ask(term, "quick one", {"pieces": 2, "pace_ms": 0})
if b"\a" in got:
    fail(term, "a quick answer rang")

print("-- in front, a slow answer says nothing")
term.type("\x1b[I")
got = ask(term, "second question", slow)
if b"\a" in got:
    fail(term, "the bell rang while the window had the focus")

print("-- the gauge shows the share of the context")
status = [l for l in term.lines() if "│  PRO  │" in l]
if not status or "% ctx" not in status[-1]:
    fail(term, "no context gauge in the status line")

print("-- a request too long for the context is not sent")
before = chats()
term.type("read @big1.txt @big2.txt @big3.txt\r")
term.wait_for("too long for the context of deepseek-chat")
term.settle(quiet=0.5)
if chats() != before:
    fail(term, "the oversize request went out")
if not any("/compact or /new" in l for l in term.lines()) or \
        not any("❯ read @big1.txt @big2.txt @big3.txt" in l for l in term.lines()[-6:]):
    fail(term, "the notice or the kept request is missing")
term.type("\x15")  # ctrl+u: the line goes
term.type("\x7f" * 40)

print("-- /copy without a clipboard program: OSC 52 wrapped for tmux")
ask(term, "give me text", {"answer": "copy me, please", "pieces": 0, "pace_ms": 0})
got = command(term, "/copy", "copied to clipboard")
bare = b"\x1b]52;c;" + base64.b64encode(b"copy me, please") + b"\x07"
wrapped = b"\x1bPtmux;" + bare.replace(b"\x1b", b"\x1b\x1b") + b"\x1b\\"
if wrapped not in got or bare not in got:
    fail(term, "the tmux-wrapped clipboard sequence is missing: %r" % got)

print("-- /copy > file and /copy code N > file")
command(term, "/copy > notes/answer.md", "✗")  # the folder does not exist: refused, nothing made
if os.path.exists(os.path.join(PROJECT, "notes")):
    fail(term, "a folder was made")
command(term, "/copy > answer.md", "✓ wrote answer.md")
with open(os.path.join(PROJECT, "answer.md")) as f:
    if f.read() != "copy me, please\n":
        fail(term, "answer.md does not hold the answer")
if os.stat(os.path.join(PROJECT, "answer.md")).st_mode & 0o777 != 0o644:
    fail(term, "answer.md is not 0644")
ask(term, "two scripts", {"answer": "One:\n\n```sh\necho one\n```\n\nTwo:\n\n```sh\necho two\n```\n"})
command(term, "/copy code 2 > /run.sh", "✓ wrote /run.sh")
with open(os.path.join(PROJECT, "run.sh")) as f:  # inside the project, as "@/run.sh" would be
    script = f.read()
    if script != "echo two\n":
        fail(term, "run.sh does not hold code block 2: %r" % script)

print("-- focus reporting is off after the exit")
term.type("\x03")
term.type("\x03")
code = term.wait_exit()
if code != 0:
    fail(term, "exit code %d" % code)
tail = bytes(term.raw[term.raw.rfind(b"\x1b[?1004h"):])
if b"\x1b[?1004l" not in tail:
    fail(term, "focus reporting was left on")

print("-- notify_command runs instead of the bell, the facts on its input")
told = os.path.join(os.environ["E2E_TMP"], "told.json")
script = os.path.join(os.environ["E2E_TMP"], "notifier")
with open(script, "w") as f:
    f.write("#!/bin/sh\nprintf '%%s ' \"$@\" > %s.args\ncat > %s\n" % (told, told))
os.chmod(script, 0o755)
# In the user's own file: a project file names a program only in a trusted folder.
os.makedirs(os.path.join(os.environ["HOME"], ".dovrel"), exist_ok=True)
with open(os.path.join(os.environ["HOME"], ".dovrel", "config.toml"), "w") as f:
    f.write('notify_after = 1\nnotify_command = "%s --from dovrel"\n' % script)
term = PyteTerm([os.environ["DOVREL"], "--no-intro"], width=110, height=30, env=env)
term.wait_for("Ask anything")
term.type("\x1b[O")
got = ask(term, "slow again", slow)
term.pump(1.0)
if b"\a" in got:
    fail(term, "the bell rang although notify_command is set")
if not os.path.exists(told):
    fail(term, "notify_command did not run")
facts = json.load(open(told))
if facts["event"] != "answer_ready" or facts["model"] != "deepseek-chat" or facts["elapsed_ms"] < 1000 \
        or not facts["conversation"]:
    fail(term, "notify_command read %r" % facts)
if open(told + ".args").read() != "--from dovrel ":
    fail(term, "notify_command's arguments: %r" % open(told + ".args").read())
term.type("\x03")
term.type("\x03")
term.wait_exit()
print("PASS")
