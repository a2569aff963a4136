#!/usr/bin/env bash
# The chat screen when its conversation folder cannot be written: the first
# failed save is told on the screen with its error and not repeated, the
# answers stay in memory and are written whole once the folder can be
# written again, and leaving with answers still unsaved says so on standard
# error and ends with exit status 1 (the terminal restored).
#
# The folder is blocked by a regular file at its path: creating it then
# fails with "not a directory" for every user, root included (a read-only
# folder would not stop root).
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/conversations.sh"
e2e_setup "$@"
tmux_setup unsaved

sessions=$HOME/.dovrel/sessions
block() { mkdir -p "$HOME/.dovrel" && rm -rf "$sessions" && echo "in the way" >"$sessions"; }
# Printed answers: their footer line, not the live header.
answers() { everything | grep -cE "◆ deepseek-chat  [0-9]+\.[0-9]s" || true; }
wait_answers() { # number of answers printed so far
  local n=$1
  has_answers() { [ "$(answers)" -ge "$n" ]; }
  poll 60 "timed out waiting for answer $n" has_answers
}

start_devserver --pace-ms 0
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
block

target=chat
tm_new_session -d -s chat -x 120 -y 30 \
  "sh '$E2E_LIB/report_exit.sh' CHAT sh -c '\"\$0\" --no-intro 2>\"\$1\"' '$DOVREL' '$E2E_TMP/stderr'"
wait_visible "Ask anything"

# --- the first failure is told, with its error ---------------------------------
type_line "first question"
wait_answers 1
wait_visible "✗ conversation not saved: not a directory (mkdir $sessions)"

# --- a second failure says nothing more --------------------------------------
type_line "second question"
wait_answers 2
wait_gone "✗ conversation not saved"
[ -f "$sessions" ] || die "the blocking file was replaced"

# --- the folder can be written again: everything goes out -----------------------
rm -f "$sessions"
type_line "third question"
wait_answers 3
wait_visible "✓ conversation saved"
wait_saved 6

# --- blocked again, then /exit: the lost answer is named, exit status 1 ------
block
type_line "fourth question"
wait_answers 4
wait_visible "✗ conversation not saved"
type_line "/exit"
wait_for "CHAT-EXIT status=1 stty=same"
grep -qF "✗ conversation not saved (1 answer lost): mkdir $sessions: not a directory" "$E2E_TMP/stderr" ||
  die "no warning on standard error: $(cat "$E2E_TMP/stderr")"

echo "unsaved_tmux: 1 passed, 0 failed"
