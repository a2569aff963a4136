#!/usr/bin/env bash
# Rewinding a conversation on the chat screen, in a private tmux server
# against the reference service: three requests, esc esc on the empty input
# opens the picker of requests, the second one chosen comes back into the
# input, and the edited request goes out without the messages after it (as
# the service received it) into a new conversation file, while the
# original file stays byte for byte as it was and both are listed.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/conversations.sh"
e2e_setup "$@"
tmux_setup rewind

start_devserver --pace-ms 0
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
sessions=$HOME/.dovrel/sessions
chat=(sh "$E2E_LIB/report_exit.sh" CHAT "$DOVREL" --no-intro)

last_chat() { curl -sf "$DEVSERVER_URL/_dev/stats" | python3 -c 'import json,sys; print(json.dumps(json.load(sys.stdin)["last_chat"]))'; }
files() { find "$sessions" -name '*.json' | wc -l; }

target=rewind
tm_new_session -d -s "$target" -x 110 -y 34 "${chat[@]}"
wait_visible "Ask anything"

echo "-- three requests, one conversation file"
n=0
for word in ALPHA BRAVO CHARLIE; do
  type_line "request $word"
  n=$((n + 2))
  wait_saved "$n"
done
[ "$(files)" -eq 1 ] || die "expected one conversation file: $(saved)"
original=$(find "$sessions" -name '*.json')
sum_before=$(sha256sum "$original" | cut -d' ' -f1)

echo "-- a single esc opens nothing; esc esc opens the picker, newest first"
tm send-keys -t "$target" Escape
sleep 1
screen_lacks "Rewind to a request" || die "a single esc opened the picker"
tm send-keys -t "$target" Escape Escape
wait_visible "Rewind to a request" 10
wait_visible "│  ❯ request CHARLIE" 5
screen_has "request ALPHA" || die "the first request is not listed"

echo "-- esc closes it and changes nothing"
tm send-keys -t "$target" Escape
wait_gone "Rewind to a request" 5
screen_lacks "rewound to request" || die "esc in the picker rewound"

echo "-- /rewind, the second request chosen, edited and sent"
type_line "/rewind"
wait_visible "Rewind to a request" 10
tm send-keys -t "$target" Down
wait_visible "│  ❯ request BRAVO" 5
tm send-keys -t "$target" Enter
wait_visible "↶ rewound to request 2 of 3" 5
wait_visible "│ ❯ request BRAVO" 5
tm send-keys -t "$target" -l " once more"
tm send-keys -t "$target" Enter
poll 30 "no new conversation file appeared: $(saved)" test "$(files)" -eq 2
poll 30 "the new conversation did not reach 4 messages: $(saved)" test "$(messages)" -eq 4

echo "-- the service got only what came before the chosen request"
last_chat | python3 -c '
import json, sys
body = json.loads(sys.stdin.read())
said = [(m["role"], m["content"]) for m in body["messages"] if m["role"] != "system"]
assert [c for _, c in said if _ == "user"] == ["request ALPHA", "request BRAVO once more"], said
assert not any("CHARLIE" in c for _, c in said), said
assert len(said) == 3, said
' || die "the rewound request carried the wrong messages: $(last_chat)"

echo "-- the original file is byte for byte as it was; the new one is its own"
[ "$(sha256sum "$original" | cut -d' ' -f1)" = "$sum_before" ] || die "the original conversation file changed"
fork=$(find "$sessions" -name '*.json' ! -path "$original")
python3 - "$fork" "$original" <<'PY' || die "the new conversation file is wrong"
import json, os, sys
fork, original = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
assert fork["id"] != original["id"], (fork["id"], original["id"])
assert os.path.basename(sys.argv[1]) == fork["id"] + ".json"
assert fork["title"] == "request ALPHA", fork["title"]
users = [m["content"] for m in fork["messages"] if m["role"] == "user"]
assert users == ["request ALPHA", "request BRAVO once more"], users
assert len(original["messages"]) == 6
PY
screen_lacks "rewound to request" || die "the rewind is still shown as waiting"

echo "-- both are listed"
tm send-keys -t "$target" C-c
tm send-keys -t "$target" C-c
wait_for "CHAT-EXIT status=0 stty=same" 10
listing=$("$DOVREL" --sessions)
[ "$(count "$listing" "request ALPHA")" -eq 2 ] || fail "--sessions does not list both: $listing"
echo "ok"
