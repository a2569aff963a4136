#!/usr/bin/env bash
# The conversation picker on the chat screen, in a private tmux server
# against the reference service, over a folder that also holds a FIFO and a
# link to /dev/zero: /sessions opens at once and stays responsive, typing
# filters by what was said (the matching line under the row), enter resumes
# it, /rename names it in its file; `dovrel -r ID` opens the screen on it.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
e2e_setup "$@"
tmux_setup sessions-picker

target=picker
sessions=$HOME/.dovrel/sessions
start_devserver --pace-ms 0
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
keys() { tm send-keys -t "$target" "$@"; }
type_text() { tm send-keys -t "$target" -l "$1"; }

mkdir -p "$sessions"
python3 - "$sessions" <<'PY'
import json, os, sys
folder = sys.argv[1]
def save(cid, title, updated, user, answer):
    doc = {"id": cid, "title": title, "model": "deepseek-chat", "cwd": "/p", "updated": updated,
           "messages": [{"role": "user", "content": user}, {"role": "assistant", "content": answer}]}
    with open(os.path.join(folder, cid + ".json"), "w") as f:
        f.write(json.dumps(doc, separators=(",", ":")))
for i in range(300):
    save("20250101-%06d" % i, "filler %d" % i, "2025-01-01T00:00:00Z", "nothing to see %d" % i, "ok")
save("20260101-100000", "Cache design", "2026-01-01T10:00:00Z", "plan the cache",
     "first\nWe EVICT the oldest entries.\nlast")
PY
mkfifo "$sessions/20260102-100000.json"
ln -s /dev/zero "$sessions/20260103-100000.json"

cat >"$E2E_TMP/wrap.sh" <<EOF
#!/bin/sh
"$DOVREL" --no-intro "\$@"
echo "CHAT-EXIT status=\$?"
exec sleep 600
EOF

tm_new_session -d -s "$target" -x 110 -y 34 "sh $E2E_TMP/wrap.sh"
wait_visible "Ask anything  ·  / for commands  ·  @ to attach a file"

echo "-- /sessions opens over the FIFO and the device link, and esc closes it"
type_line "/sessions"
wait_visible "Resume a conversation" 10
wait_visible "Cache design" 10
keys Escape
wait_gone "Resume a conversation" 5

echo "-- typing filters by the messages' text; enter resumes"
type_line "/sessions"
wait_visible "Cache design" 10
type_text "evict"
wait_visible "filter: evict" 5
wait_visible "└ We EVICT the oldest entries." 10
screen_lacks "filler 1" || die "rows that do not match are still shown"
keys Enter
wait_visible "✓ resumed \"Cache design\" · 2 messages" 10

echo "-- /rename writes the name into its own file"
type_line "/rename Eviction notes"
wait_visible "✓ renamed \"Eviction notes\"" 5
poll 10 "the title was not saved" grep -q '"title":"Eviction notes"' "$sessions/20260101-100000.json"
python3 - "$sessions/20260101-100000.json" <<'PY' || die "the renamed file lost its messages or id"
import json, sys
s = json.load(open(sys.argv[1]))
assert s["id"] == "20260101-100000" and len(s["messages"]) == 2, s
PY
keys C-c
keys C-c
wait_for "CHAT-EXIT status=0" 10
tm kill-session -t "$target"

echo "-- dovrel -r opens the chat screen on the conversation"
tm_new_session -d -s "$target" -x 110 -y 34 "sh $E2E_TMP/wrap.sh -r 20260101-1"
wait_visible "✓ resumed \"Eviction notes\" · 2 messages" 20
type_line "and then?"
poll 20 "the turn did not go into the resumed file" python3 -c '
import json, sys
s = json.load(open(sys.argv[1]))
sys.exit(0 if len(s["messages"]) == 4 and s["title"] == "Eviction notes" else 1)' "$sessions/20260101-100000.json"
keys C-c
keys C-c
wait_for "CHAT-EXIT status=0" 10
echo "ok"
