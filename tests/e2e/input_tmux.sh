#!/usr/bin/env bash
# The chat screen's input in a private tmux server against the reference
# service: a 150 KB paste becomes one chip and arrives whole in the request;
# an oversized paste is refused with nothing sent; inputs are kept across
# two runs in an owner-only file and ctrl+r finds them; ctrl+g opens the
# input in $EDITOR (a script that rewrites the file, then one that fails);
# esc and "/version"
# arriving in one read run the command; shift+enter (reported the way the
# kitty keyboard protocol and tmux's extended keys do) breaks the line.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/conversations.sh"
e2e_setup "$@"
tmux_setup input
export BROWSER=/nonexistent/launcher

start_devserver
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
log=$HOME/.dovrel/input_history.jsonl
chat=(sh "$E2E_LIB/report_exit.sh" CHAT "$DOVREL" --no-intro)

last_chat() { curl -sf "$DEVSERVER_URL/_dev/stats" | python3 -c 'import json,sys; print(json.dumps(json.load(sys.stdin)["last_chat"]))'; }
chats() { curl -sf "$DEVSERVER_URL/_dev/stats" | json_get chats; }
paste_file() { # file — one bracketed paste into the pane
  tm load-buffer -b input "$1"
  tm paste-buffer -p -d -b input -t "$target"
}
quit_chat() {
  tm send-keys -t "$target" C-c
  tm send-keys -t "$target" C-c
  wait_for "CHAT-EXIT status=0 stty=same"
}

target=first
tm_new_session -d -s first -x 100 -y 30 "${chat[@]}"
wait_visible "Ask anything"

# --- a 150 KB paste is one chip and goes whole --------------------------------
python3 - "$E2E_TMP/big.log" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    i = 0
    while f.tell() < 150 * 1024:
        i += 1
        f.write(f"2026-12-19T10:00:{i % 60:02d} worker-{i % 7} request {i} done in {i % 97} ms\n")
PY
lines=$(wc -l <"$E2E_TMP/big.log")
tm send-keys -t first -l "summarize "
paste_file "$E2E_TMP/big.log"
chip=$(python3 -c 'import sys; print(f"[pasted text #1 · {int(sys.argv[1]):,} lines]")' "$lines")
wait_visible "$chip"
tm send-keys -t first Enter
wait_for "📎 pasted text #1"
wait_saved 2
last_chat | python3 -c '
import json, sys
body = json.loads(sys.stdin.read())
content = body["messages"][-1]["content"]
want = open(sys.argv[1]).read()
head = "summarize " + sys.argv[2]
assert content.startswith(head), content[:200]
assert "--- file: pasted text #1 ---" in content, "no block"
assert want in content, "the pasted text did not arrive whole"
' "$E2E_TMP/big.log" "$chip" || die "the request did not carry the whole paste"

# --- a paste over the limit is refused whole ---------------------------------
head -c 300000 /dev/zero | tr '\0' 'q' >"$E2E_TMP/huge.txt"
before=$(chats)
paste_file "$E2E_TMP/huge.txt"
wait_visible "paste refused: 300,000 bytes, more than the 204,800 a pasted text may have"
screen_lacks "[pasted text #2" || die "a refused paste left a chip"
tm send-keys -t first Enter  # an empty input sends nothing
sleep 0.5
[ "$(chats)" -eq "$before" ] || die "something was sent after the refused paste"

# --- esc and a command in one read: the command runs -------------------------
tm send-keys -t first Escape "/version" Enter
wait_visible "dovrel 0.3.1 · "
[ "$(chats)" -eq "$before" ] || die "esc /version went to the model"

# --- inputs of a run are kept: owner-only, one JSON string per line ----------
type_line " secret request"  # a leading space: not kept
wait_saved 4
type_line "find the ALPHA handler"
wait_saved 6
quit_chat
[ "$(stat -c %a "$log")" = 600 ] || die "history file mode $(stat -c %a "$log")"
python3 - "$log" <<'PY' || die "history file: $(cat "$log")"
import json, sys
entries = [json.loads(l) for l in open(sys.argv[1])]
assert entries[-1] == "find the ALPHA handler", entries
assert "/version" in entries, entries
assert not any("secret" in e for e in entries), entries
assert entries[0].startswith("summarize [pasted text #1"), entries
PY

# --- the next run: ↑ reaches them, ctrl+r finds them -------------------------
# This pane gets modified keys as extended keys ("\e[13;2u" for shift+enter,
# the kitty protocol's form), as a terminal speaking that protocol sends them.
tm set-option -g extended-keys always
target=second
tm_new_session -d -s second -x 100 -y 30 "${chat[@]}"
wait_visible "Ask anything"
tm send-keys -t second Up
wait_visible "❯ find the ALPHA handler"
tm send-keys -t second C-c
wait_gone "❯ find the ALPHA handler"
tm send-keys -t second C-r
tm send-keys -t second -l "alpha"
wait_visible "⌕ history alpha"
tm send-keys -t second Escape
wait_gone "⌕ history"
screen_lacks "❯ find the ALPHA" || die "cancelling changed the input"
tm send-keys -t second C-r
tm send-keys -t second -l "summ"
wait_visible "⌕ history summ"
tm send-keys -t second Enter
wait_visible "❯ summarize [pasted text #1"
tm send-keys -t second C-c

# --- shift+enter as an extended key: a line break, not a send ----------------
tm send-keys -t second -l "line one"
tm send-keys -t second S-Enter
tm send-keys -t second -l "line two"
wait_visible "line two"
screen=$(visible)
one=$(grep -nF "line one" <<<"$screen" | cut -d: -f1)
two=$(grep -nF "line two" <<<"$screen" | cut -d: -f1)
[ -n "$one" ] && [ "$two" -eq $((one + 1)) ] || die "shift+enter made no second line"
[ "$(chats)" -eq 3 ] || die "shift+enter sent the request"
tm send-keys -t second C-c  # clears the input
wait_gone "line two"
quit_chat

# --- ctrl+g: the input in $EDITOR, handed the terminal -----------------------
cat >"$E2E_TMP/editor" <<EOF
#!/bin/sh
[ -f "$E2E_TMP/editor-fails" ] && exit 3
echo "\$1" >"$E2E_TMP/edited-path"
stat -c %a "\$1" >"$E2E_TMP/edited-mode"
cp "\$1" "$E2E_TMP/edited-text"
printf 'rewritten by the editor\n' >"\$1"
EOF
chmod +x "$E2E_TMP/editor"
target=edit
tm_new_session -d -s edit -x 100 -y 30 -e "EDITOR=$E2E_TMP/editor" -e VISUAL= "${chat[@]}"
wait_visible "Ask anything"
tm send-keys -t edit -l "my first draft"
tm send-keys -t edit C-g
wait_visible "❯ rewritten by the editor"
[ "$(cat "$E2E_TMP/edited-text")" = "my first draft" ] || die "the editor got: $(cat "$E2E_TMP/edited-text")"
[ "$(cat "$E2E_TMP/edited-mode")" = 600 ] || die "the file was mode $(cat "$E2E_TMP/edited-mode")"
[ ! -e "$(cat "$E2E_TMP/edited-path")" ] || die "the file was left behind"
[ "$(chats)" -eq 3 ] || die "the edited text was sent"
touch "$E2E_TMP/editor-fails"
tm send-keys -t edit C-x C-e
wait_visible "✗ editor: $E2E_TMP/editor exited with status 3 · the input is as it was"
screen_has "❯ rewritten by the editor" || die "a failed edit changed the input"
tm send-keys -t edit C-c
wait_gone "❯ rewritten by the editor"
quit_chat
echo "input: ok"
