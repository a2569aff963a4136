#!/usr/bin/env bash
# The chat screen in a private tmux server against the reference service:
# the boot summary and the card in the scroll-back, a request streaming in
# (waiting line, then header and tail), the answer printed above with its
# footer and the conversation saved; esc mid-answer keeps the partial
# answer; alt+enter makes a second input line; ↑ recalls the last input; a
# resize mid-answer re-renders at the new width; a rate-limited answer
# counts down and gives the input back; a double ctrl+c quits with the
# terminal restored; a kill mid-stream leaves the last saved conversation
# whole.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"
command -v tmux >/dev/null || fail "tmux is not installed (scripts/install-deps)"

export BROWSER=/nonexistent/launcher TMUX_TMPDIR=$E2E_TMP
unset TMUX
sock="dovrel-chat-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true; e2e_cleanup' EXIT

sessions=$HOME/.dovrel/sessions
target=""
show() {
  echo "--- pane $target (with scroll-back):" >&2
  tm capture-pane -p -S -300 -t "$target" >&2 || true
}
die() {
  show
  fail "$*"
}
visible() { tm capture-pane -p -t "$target"; }
everything() { tm capture-pane -p -S -1000 -t "$target"; }
wait_for() { # text [seconds] — in the pane, scroll-back included
  local i
  for i in $(seq 1 $((${2:-30} * 20))); do
    everything | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  die "timed out waiting for: $1"
}
wait_visible() { # text [seconds] — on the visible rows only
  local i
  for i in $(seq 1 $((${2:-30} * 20))); do
    visible | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  die "timed out waiting on screen for: $1"
}
wait_gone() { # text [seconds]
  local i
  for i in $(seq 1 $((${2:-30} * 20))); do
    visible | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  die "still on screen: $1"
}
wait_live() { # the live answer's header (spinner after the model name) is on screen
  local i
  for i in $(seq 1 600); do
    visible | grep -qE -- "◆ deepseek-chat  [⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏]" && return 0
    sleep 0.05
  done
  die "timed out waiting for the live answer"
}
count() { grep -cF -- "$2" <<<"$1" || true; }
type_line() {
  tm send-keys -t "$target" -l "$1"
  tm send-keys -t "$target" Enter
}
# The saved conversations as "file messages" lines, every file valid JSON.
saved() {
  python3 - "$sessions" <<'EOF'
import json, os, sys
folder = sys.argv[1]
for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
    with open(os.path.join(folder, name)) as f:
        s = json.load(f)
    print(name, len(s["messages"]), s["model"])
EOF
}
messages() { # messages in the newest saved conversation (0 when none)
  python3 - "$sessions" <<'EOFPY'
import json, os, sys
folder = sys.argv[1]
names = os.listdir(folder) if os.path.isdir(folder) else []
if not names:
    print(0)
else:
    newest = max(names, key=lambda n: os.path.getmtime(os.path.join(folder, n)))
    with open(os.path.join(folder, newest)) as f:
        print(len(json.load(f)["messages"]))
EOFPY
}
wait_saved() { # number of messages the newest conversation must reach
  local i
  for i in $(seq 1 1200); do
    [ "$(messages)" -ge "$1" ] && break
    sleep 0.05
  done
  [ "$(messages)" -eq "$1" ] || die "expected $1 saved messages, found $(messages): $(saved)"
}
# Widest row (in characters) of the last block on stdin that starts with a
# row containing $1 and ends before the next row containing $2.
widest_after() {
  python3 -c '
import sys
rows = sys.stdin.read().split("\n")
start = max(i for i, r in enumerate(rows) if sys.argv[1] in r)
end = next((i for i in range(start + 1, len(rows)) if sys.argv[2] in rows[i]), len(rows))
print(max((len(r.rstrip()) for r in rows[start + 1:end]), default=0))
' "$1" "$2"
}
last_answer() { # the content of the newest saved conversation's last message
  python3 - "$sessions" <<'EOF'
import json, os, sys
folder = sys.argv[1]
newest = max(os.listdir(folder), key=lambda n: os.path.getmtime(os.path.join(folder, n)))
with open(os.path.join(folder, newest)) as f:
    print(json.load(f)["messages"][-1]["content"])
EOF
}

start_devserver --pace-ms 40
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL

cat >"$E2E_TMP/wrap.sh" <<EOF
#!/bin/sh
before=\$(stty -g)
echo \$\$ >"$E2E_TMP/pid"
"$DOVREL" --no-intro
status=\$?
after=\$(stty -g)
if [ "\$before" = "\$after" ]; then s=same; else s=changed; fi
echo "CHAT-EXIT status=\$status stty=\$s"
exec sleep 600
EOF

target=chat
tm new-session -d -s chat -x 100 -y 30 "sh $E2E_TMP/wrap.sh"

# --- start: summary and card above, the screen below --------------------------
wait_for "What are we building today?"
wait_visible "Ask anything  ·  / for commands  ·  @ to attach a file"
all=$(everything)
[ "$(count "$all" "[ OK ] authenticating operator")" -eq 1 ] || die "boot summary missing"
wait_visible "deepseek-chat  │  PRO  │"

# --- a request: waiting line, then header and tail, then the printed answer ---
knobs "$DEVSERVER_URL" '{"chat_fault":"hang","fault_after":0,"hang_ms":1500,"fault_times":1}'
type_line "explain the upload handler"
wait_for "❯ explain the upload handler"
wait_visible "esc to stop"
wait_live
wait_saved 2
wait_for "credits"  # the footer: model, time and credits
footer=$(everything | grep -F "◆ deepseek-chat" | tail -n1)
[[ "$footer" =~ ◆\ deepseek-chat\ \ [0-9]+\.[0-9]s\ \ ·\ \ [0-9.k]+\ credits ]] || die "footer: $footer"
wait_visible "⇅ "  # tokens counted in the status line
[ "$(saved | wc -l)" -eq 1 ] || die "one conversation file expected: $(saved)"

# --- esc mid-answer: partial answer kept, printed and saved ------------------
knobs "$DEVSERVER_URL" '{"pace_ms":400}'
type_line "and the tests?"
wait_live
sleep 0.5
tm send-keys -t chat Escape
wait_visible "interrupted"
wait_saved 4
partial=$(last_answer | head -n1 | cut -c1-20)
[ -n "$partial" ] || die "empty partial answer"
knobs "$DEVSERVER_URL" '{"pace_ms":40}'

# --- alt+enter: a second input line; ↑ recalls the last input ---------------
tm send-keys -t chat -l "line one"
tm send-keys -t chat M-Enter
tm send-keys -t chat -l "line two"
wait_visible "line two"
screen=$(visible)
one=$(grep -nF "line one" <<<"$screen" | cut -d: -f1)
two=$(grep -nF "line two" <<<"$screen" | cut -d: -f1)
[ -n "$one" ] && [ "$two" -eq $((one + 1)) ] || die "no second input line"
tm send-keys -t chat C-c  # clears the input
wait_gone "line two"
tm send-keys -t chat Up
wait_visible "❯ and the tests?"
tm send-keys -t chat C-c

# --- a resize mid-answer re-renders at the new width -------------------------
knobs "$DEVSERVER_URL" '{"pace_ms":120}'
type_line "show me a long answer"
wait_live
sleep 1.5
tm resize-window -t chat -x 60 -y 30
sleep 0.5
border=$(visible | grep -F "╭" | tail -n1)
[ "$(printf '%s' "$border" | wc -m)" -eq 58 ] || die "box not redrawn for 60 columns: $border"
live=$(visible | widest_after "◆ deepseek-chat  " "╭")
[ "$live" -le 54 ] || die "live answer not re-rendered for 60 columns (widest row $live)"
knobs "$DEVSERVER_URL" '{"pace_ms":40}'
wait_saved 6
wait_for "credits"
printed=$(everything | widest_after "◆ deepseek-chat  " "╭")
[ "$printed" -le 54 ] || die "printed answer not rendered for 60 columns (widest row $printed)"
tm resize-window -t chat -x 100 -y 30

# --- a rate limit counts down and gives the input back -----------------------
knobs "$DEVSERVER_URL" '{"chat_fault":"rate_limited","retry_after_s":3,"fault_times":1}'
type_line "try again later"
wait_visible "⏳ rate limit"
wait_visible "press enter to resend"
tm send-keys -t chat Enter  # refused while waiting
wait_gone "⏳ rate limit" 10
wait_visible "❯ try again later"
[ "$(messages)" -eq 6 ] || die "a refused request changed the conversation"
tm send-keys -t chat Enter
wait_for "❯ try again later"
wait_saved 8

# --- double ctrl+c quits; the terminal is restored ---------------------------
tm send-keys -t chat C-c
wait_visible "press ctrl+c again to exit"
tm send-keys -t chat C-c
wait_for "CHAT-EXIT status=0 stty=same"
[ "$(tm display -p -t chat '#{cursor_flag}')" = 1 ] || die "cursor left hidden"

# --- killed mid-stream: the last saved conversation stays whole --------------
good=$(saved)
target=killed
tm new-session -d -s killed -x 100 -y 30 "sh $E2E_TMP/wrap.sh"
wait_visible "Ask anything"
files=$(saved | wc -l)
type_line "first"
for _ in $(seq 1 1200); do
  [ "$(saved | wc -l)" -gt "$files" ] && break
  sleep 0.05
done
wait_saved 2
after_first=$(saved)
knobs "$DEVSERVER_URL" '{"pace_ms":300}'
type_line "second"
wait_live
shell=$(cat "$E2E_TMP/pid")
child=$(pgrep -P "$shell" | head -n1)
[ -n "$child" ] || die "dovrel process not found"
kill -KILL "$child"
wait_for "CHAT-EXIT status=137"
[ "$(saved)" = "$after_first" ] || die "saved conversations changed by the kill: $(saved)"
[ "$(saved | wc -l)" -eq "$(($(wc -l <<<"$good") + 1))" ] || die "unexpected files: $(saved)"

echo "chat_tmux: 1 passed, 0 failed"
