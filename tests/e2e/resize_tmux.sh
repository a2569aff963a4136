#!/usr/bin/env bash
# The chat screen in tmux, which re-flows lines when the window narrows:
# after a finished answer, narrowing and widening the window keeps every
# line above the input exactly once (the re-flowed live region is erased
# exactly, found from the cursor rows tmux reports), the same across a
# resize in the middle of an answer, and quitting leaves the conversation
# without the live region.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
e2e_setup "$@"
tmux_setup resize
export BROWSER=/nonexistent/launcher

start_devserver --pace-ms 5
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
placeholder="Ask anything  ·  / for commands"

# Everything above the live region (which starts at the input box's top).
conversation() {
  everything | python3 -c '
import sys
rows = sys.stdin.read().rstrip("\n").split("\n")
top = max(i for i, r in enumerate(rows) if r.lstrip().startswith("╭"))
rows = rows[:top]
while rows and not rows[-1].strip():
    rows.pop()
print("\n".join(r.rstrip() for r in rows))'
}
expect_whole() { # width
  tm resize-window -t chat -x "$1" -y 30
  poll 10 "input box not redrawn at $1 columns" box_width_is "$1"
  local all
  all=$(everything)
  [ "$(count "$all" "$placeholder")" -eq 1 ] || die "input box not there exactly once at $1 columns"
  [ "$(count "$all" "│  PRO  │")" -eq 1 ] || die "status line not there exactly once at $1 columns"
}
box_width_is() { # the box's top border spans the width less 2
  local border
  border=$(visible | grep -F "╭" | tail -n1)
  [ "$(printf '%s' "$border" | wc -m)" -eq $(($1 - 2)) ]
}
# The footer with the credits is printed only once the answer has ended; the
# input box and the answer's last words are already there while it streams.
answer_done() { pane_has "  ·  1 credits" && screen_has "$placeholder"; }

target=chat
tm_new_session -d -s chat -x 110 -y 30 sh "$E2E_LIB/report_exit.sh" CHAT "$DOVREL" --no-intro
wait_visible "$placeholder"
type_line "show me how resizing works"
poll 30 "the answer did not finish" answer_done
before=$(conversation)
[ "$(count "$before" "Hello from the Dovrel demo model")" -eq 1 ] || die "answer not printed once"
[ "$(count "$before" "This is a canned answer")" -eq 1 ] || die "answer end not printed once"

for width in 80 110 60 110; do
  expect_whole "$width"
done
[ "$(conversation)" = "$before" ] || die "the conversation changed across resizes: $(diff <(echo "$before") <(conversation))"

# --- a resize in the middle of an answer ---------------------------------------
knobs "$DEVSERVER_URL" '{"pace_ms":60}'
type_line "and once more"
wait_for "◆ deepseek-chat"
sleep 0.5
tm resize-window -t chat -x 80 -y 30
sleep 0.3
tm resize-window -t chat -x 110 -y 30
knobs "$DEVSERVER_URL" '{"pace_ms":5}'
poll 30 "the second answer did not finish" eval '[ "$(count "$(everything)" "  ·  1 credits")" -eq 2 ] && screen_has "$placeholder"'
expect_whole 110
after=$(conversation)
[ "$(count "$after" "❯ show me how resizing works")" -eq 1 ] || die "first request not there once"
[ "$(count "$after" "❯ and once more")" -eq 1 ] || die "second request not there once"
[ "$(count "$after" "Hello from the Dovrel demo model")" -eq 2 ] || die "answers not there once each"
[ "${after:0:${#before}}" = "$before" ] || die "the first answer changed during the second"

# --- quit: the live region goes, the conversation stays -----------------------
tm send-keys -t chat C-c
wait_visible "press ctrl+c again to exit"
tm send-keys -t chat C-c
wait_for "CHAT-EXIT status=0 stty=same"
all=$(everything)
[ "$(count "$all" "$placeholder")" -eq 0 ] || die "input box left behind"
[ "$(count "$all" "press ctrl+c again to exit")" -eq 0 ] || die "exit notice left behind"
[ "$(count "$all" "This is a canned answer")" -eq 2 ] || die "answers lost on exit"
[ "$(tm display -p -t chat '#{cursor_flag}')" = 1 ] || die "cursor left hidden"

echo "resize_tmux: 1 passed, 0 failed"
