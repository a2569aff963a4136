#!/usr/bin/env bash
# Slash commands, menus and pickers of the chat screen in a private tmux
# server against the reference service: "/" shows the palette and enter on
# /menu opens the main menu; F3 opens the model picker with the plan-gated
# row dimmed, and switching saves `model` on its own line of the user file;
# /theme restyles the screen and saves; "@" completes a project file, the
# echo shows "📎" and the service receives the file block; /export writes
# the Markdown file; /usage and /whoami print their cards; /sessions
# resumes the earlier conversation and reprints its last answer; /compact
# shrinks it to the two notes messages; /logout signs out and quits.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/conversations.sh"
e2e_setup "$@"
tmux_setup commands
export BROWSER=/nonexistent/launcher

target=commands
sessions=$HOME/.dovrel/sessions
userfile=$HOME/.dovrel/config.toml
project=$E2E_TMP/project

colours() { tm capture-pane -p -e -t "$target"; }
keys() { tm send-keys -t "$target" "$@"; }
type_text() { tm send-keys -t "$target" -l "$1"; }
# The SGR sequence written right before the first $1 that follows $2 on screen.
colour_of() {
  colours | python3 -c '
import re, sys
screen = sys.stdin.read()
start = screen.find(sys.argv[2])
at = screen.find(sys.argv[1], start) if start >= 0 else -1
seqs = re.findall(r"\x1b\[[0-9;]*m", screen[:at]) if at >= 0 else []
print(seqs[-1].encode("unicode_escape").decode() if seqs else "none")
' "$1" "$2"
}
status_colours() { colours | grep -F "F2 menu" | tail -n1; }
# Line number of the first line of the user file starting with "$1 = ".
line_of() { grep -n "^$1 = " "$userfile" | head -n1 | cut -d: -f1; }

start_devserver --pace-ms 5
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL

mkdir -p "$project/docs"
printf -- '- ship the parser\n- keep the tests green\n' >"$project/docs/notes.md"

cat >"$E2E_TMP/wrap.sh" <<EOF
#!/bin/sh
cd "$project" || exit 1
"$DOVREL" --no-intro
echo "CHAT-EXIT status=\$?"
exec sleep 600
EOF

tm_new_session -d -s "$target" -x 110 -y 34 "sh $E2E_TMP/wrap.sh"
wait_visible "Ask anything  ·  / for commands  ·  @ to attach a file"
start_model=$(visible | grep -F "│  PRO  │" | awk '{print $1}')
[ -n "$start_model" ] || die "no status line"
model_line=$(line_of model)
theme_line=$(line_of theme)
[ -n "$model_line" ] && [ -n "$theme_line" ] || die "user file without model or theme line"
lines_before=$(wc -l <"$userfile")

# --- "/" shows the palette; enter runs the first entry, /menu ----------------
type_text "/"
wait_visible "tab complete  ·  ↑↓ choose"
wait_visible "❯ /menu"
wait_visible "every option in one place"
# (eight rows of the twenty-five commands are shown: the nineteen, /apply /undo /run /edit, /exit, /rename, /rewind)
wait_visible "  … 17 more"
keys Enter
wait_visible "Dovrel · main menu"
wait_visible "Startup animation"
wait_gone "Ask anything"
keys Escape
wait_gone "Dovrel · main menu"
wait_visible "Ask anything"

# --- F3: the model picker, plan-gated row dimmed; switching saves ------------
keys F3
wait_visible "Choose a model"
wait_visible "● active"
row=$(visible | grep -F "qwen3-coder")
[[ "$row" == *"MAX"* ]] || die "plan-gated row without its plan badge: $row"
[[ "$(visible | grep -F "deepseek-v4")" == *"soon"* ]] || die "unavailable row without 'soon'"
if [ "$start_model" = "deepseek-chat" ]; then new_model=deepseek-reasoner; else new_model=deepseek-chat; fi
dim=$(colour_of "qwen3-coder" "Choose a model")
plain=$(colour_of "$new_model" "Choose a model")  # a row off the cursor
hint=$(colour_of "↑↓ choose  ·  enter select" "Choose a model")
[ "$dim" != none ] || die "no colour on screen"
[ "$dim" = "$hint" ] || die "plan-gated row not drawn dimmed ($dim, subtle is $hint)"
[ "$dim" != "$plain" ] || die "dimmed and plain rows look alike ($dim)"
keys Home
[ "$new_model" = "deepseek-reasoner" ] && keys Down
keys Enter
wait_visible "✓ switched to $new_model"
wait_visible " $new_model  │  PRO"
[ "$(line_of model)" = "$model_line" ] || die "model line moved in the user file"
grep -qx "model = \"$new_model\"" "$userfile" || die "model not saved: $(cat "$userfile")"
[ "$(wc -l <"$userfile")" -eq "$lines_before" ] || die "user file grew"

# --- /theme restyles the screen and saves ------------------------------------
before=$(status_colours)
type_line "/theme"
wait_visible "████████████"
keys Down
keys Enter
wait_visible "✓ theme midnight"
after=$(status_colours)
[ "$before" != "$after" ] || die "status line not restyled ($before)"
[ "$(line_of theme)" = "$theme_line" ] || die "theme line moved in the user file"
grep -qx 'theme = "midnight"' "$userfile" || die "theme not saved: $(cat "$userfile")"

# --- "@" completes a project file; the request carries the block -------------
type_text "summarise @NOT"
wait_visible "❯ @docs/notes.md"
keys Tab
wait_gone "tab complete"
type_line "please"
wait_for "❯ summarise @docs/notes.md please"
wait_for "📎 docs/notes.md"
wait_saved 2
last_chat=$(curl -sf "$DEVSERVER_URL/_dev/stats" | json_get last_chat)
grep -qF -- '--- file: docs/notes.md ---\n```md\n- ship the parser\n- keep the tests green\n\n```' <<<"$last_chat" ||
  die "the service did not receive the file block: $last_chat"
type_line "and what next?"
wait_saved 4
first_conversation=$(ls -t "$sessions" | head -n1)

# --- /export writes the Markdown file ---------------------------------------
type_line "/export"
wait_visible "✓ saved dovrel-chat-"
exported=$(ls "$project"/dovrel-chat-*.md)
[ "$(wc -l <<<"$exported")" -eq 1 ] || die "expected one export: $exported"
head -n1 "$exported" | grep -q "^# summarise @docs/notes.md please" || die "export title: $(head -n1 "$exported")"
[ "$(grep -cx "## You" "$exported")" -eq 2 ] || die "export without both requests"
[ "$(grep -cx "## Dovrel" "$exported")" -eq 2 ] || die "export without both answers"
[ "$(stat -c %a "$exported")" = 644 ] || die "export mode $(stat -c %a "$exported")"

# --- /usage and /whoami print their cards ------------------------------------
type_line "/usage"
wait_for "req/min"
wait_for "│  usage  ·  "
type_line "/whoami"
wait_for "│  operator  @"
wait_for "│  model     $new_model"

# --- /new, then /sessions resumes the earlier conversation -------------------
type_line "/new"
wait_visible "✓ new conversation"
type_line "/sessions"
wait_visible "Resume a conversation"
wait_visible "4 msgs · $new_model · "
keys Enter
wait_visible "✓ resumed \"summarise @docs/notes.md please"
wait_visible "\" · 4 messages"
wait_for "── last answer ──"
reprinted=$(everything | grep -A1 -F "── last answer ──" | tail -n1)
[ -n "${reprinted// /}" ] || die "no answer after the last-answer rule"

# --- /compact shrinks the conversation to the two notes messages -------------
type_line "/compact"
wait_visible "✓ compacted 4 messages into a summary" 60
[ "$(ls "$sessions" | wc -l)" -eq 1 ] || die "compaction wrote another conversation: $(ls "$sessions")"
python3 - "$sessions/$first_conversation" <<'EOF' || die "compacted conversation is not the notes pair"
import json, sys
s = json.load(open(sys.argv[1]))
m = s["messages"]
assert len(m) == 2, m
assert m[0]["role"] == "user" and m[0]["content"].startswith("Notes from our earlier conversation:\n\n"), m[0]
assert m[1] == {"role": "assistant", "content": "Got it, I'll continue from these notes."}, m[1]
EOF

# --- /logout signs out and quits ---------------------------------------------
type_line "/logout"
wait_for "✓ signed out"
wait_for "CHAT-EXIT status=0"
if secret-tool lookup service dovrel username "$(host_of "$DEVSERVER_URL")" >/dev/null 2>&1; then
  die "the sign-in is still stored"
fi
[ "$(curl -sf "$DEVSERVER_URL/_dev/stats" | json_get logouts)" -eq 1 ] || die "the service saw no sign-out"

echo "commands_tmux: 1 passed, 0 failed"
