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
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/conversations.sh"
e2e_setup "$@"
tmux_setup chat
export BROWSER=/nonexistent/launcher

sessions=$HOME/.dovrel/sessions
# The live answer's header (spinner after the model name) is on screen.
live_header() { visible | grep -qE -- "◆ deepseek-chat  [⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏]"; }
wait_live() { poll 30 "timed out waiting for the live answer" live_header; }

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

chat=(sh "$E2E_LIB/report_exit.sh" CHAT "$DOVREL" --no-intro)
target=chat
tm_new_session -d -s chat -x 100 -y 30 "${chat[@]}"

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
tm_new_session -d -s killed -x 100 -y 30 "${chat[@]}"
wait_visible "Ask anything"
files=$(saved | wc -l)
type_line "first"
more_saved() { [ "$(saved | wc -l)" -gt "$files" ]; }
poll 60 "the first message was not saved" more_saved
wait_saved 2
after_first=$(saved)
knobs "$DEVSERVER_URL" '{"pace_ms":300}'
type_line "second"
wait_live
shell=$(tm display -p -t killed '#{pane_pid}')
child=$(pgrep -P "$shell" | head -n1)
[ -n "$child" ] || die "dovrel process not found"
kill -KILL "$child"
wait_for "CHAT-EXIT status=137"
[ "$(saved)" = "$after_first" ] || die "saved conversations changed by the kill: $(saved)"
[ "$(saved | wc -l)" -eq "$(($(wc -l <<<"$good") + 1))" ] || die "unexpected files: $(saved)"

echo "chat_tmux: 1 passed, 0 failed"
