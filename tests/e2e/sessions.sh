#!/bin/bash
# The saved conversations from the shell, against a folder someone else has
# been writing into: `--sessions [TEXT]` lists and filters them, `-c` and
# `-r ID` go on with one. Ids inside the files are never paths, a copied
# file never writes over its original, and FIFOs, device links and huge
# files neither hang nor fill memory.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"

cd "$E2E_TMP"
start_devserver --pace-ms 0
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
SESSIONS=$HOME/.dovrel/sessions

# Runs with a time limit: a blocked open or an endless read fails the test
# instead of hanging it.
run() {
  out=$E2E_TMP/out err=$E2E_TMP/err
  set +e
  timeout 20 "$DOVREL" "$@" >"$out" 2>"$err"
  status=$?
  set -e
}
runs_ok() { run "$@"; [ "$status" = 0 ] || fail "$* exited $status: $(cat "$err")"; }

# A conversation file: name, id inside, title, updated, user text.
conversation() {
  python3 - "$SESSIONS/$1.json" "$2" "$3" "$4" "$5" <<'PY'
import json, sys
path, cid, title, updated, text = sys.argv[1:]
doc = {"id": cid, "title": title, "model": "deepseek-chat", "cwd": "/p", "updated": updated,
       "messages": [{"role": "user", "content": text}, {"role": "assistant", "content": "noted"}]}
open(path, "w").write(json.dumps(doc, separators=(",", ":"), ensure_ascii=False))
PY
}

echo "-- nothing saved yet"
runs_ok --sessions
[ ! -s "$out" ] || fail "listing without conversations printed: $(cat "$out")"
has "no saved conversations yet" "$err"

echo "-- a folder with hostile and broken entries"
mkdir -p "$SESSIONS"
conversation 20260101-100000 20260101-100000 "Cache design" 2026-01-01T10:00:00Z $'first line\nHow do we EVICT old entries?'
conversation 20260102-100000 "../../pwned" "Traversal" 2026-01-02T10:00:00Z "escape the folder"
cp "$SESSIONS/20260101-100000.json" "$SESSIONS/20260103-100000.json"  # a copy keeping its original id
sed -i 's/"updated":"2026-01-01T10:00:00Z"/"updated":"2026-01-03T10:00:00Z"/' "$SESSIONS/20260103-100000.json"
mkfifo "$SESSIONS/20260104-100000.json"
ln -s /dev/zero "$SESSIONS/20260105-100000.json"
truncate -s 70M "$SESSIONS/20260106-100000.json"
conversation notes '20260101-100000' "Not named after an id" 2027-01-01T00:00:00Z "never listed"
original=$(sha256sum <"$SESSIONS/20260101-100000.json")

echo "-- --sessions lists newest first, local times, the note once"
TZ=UTC runs_ok --sessions
diff <(printf '%s\n' \
  "20260103-100000  2026-01-03 10:00     2  Cache design" \
  "20260102-100000  2026-01-02 10:00     2  Traversal" \
  "20260101-100000  2026-01-01 10:00     2  Cache design") "$out" || fail "listing differs"
has "note: skipped 1 conversation file over 64 MiB: 20260106-100000.json" "$err"
TZ=Asia/Tokyo runs_ok --sessions
has "20260103-100000  2026-01-03 19:00" "$out"

echo "-- --sessions TEXT filters by title and message text, any case"
runs_ok --sessions evict
[ "$(grep -c '^2026' "$out")" = 2 ] || fail "evict should match the two cache conversations: $(cat "$out")"
has "How do we EVICT old entries?" "$out"
runs_ok --sessions TRAVERSAL
[ "$(grep -c '^2026' "$out")" = 1 ] || fail "title filter: $(cat "$out")"
runs_ok --sessions no such words
[ ! -s "$out" ] || fail "unmatched filter printed: $(cat "$out")"
has "no saved conversation matches" "$err"

echo "-- -r with an id prefix continues the copy, never the original"
runs_ok -r 20260103 "and the eviction policy?"
python3 - "$SESSIONS/20260103-100000.json" <<'PY' || fail "the copy was not continued in its own file"
import json, sys
s = json.load(open(sys.argv[1]))
assert s["id"] == "20260103-100000", s["id"]
assert len(s["messages"]) == 4, len(s["messages"])
assert s["messages"][2]["content"] == "and the eviction policy?"
PY
[ "$(sha256sum <"$SESSIONS/20260101-100000.json")" = "$original" ] || fail "the original was rewritten"
curl -s "$DEVSERVER_URL/_dev/stats" | json_get last_chat | python3 -c '
import json, sys
roles = [m["role"] for m in json.load(sys.stdin)["messages"]]
assert roles == ["system", "user", "assistant", "user"], roles' || fail "the request did not carry the history"

echo "-- -c on a conversation whose id is a path writes only its own file"
conversation 20260107-100000 "../../pwned" "Traversal" 2030-01-01T10:00:00Z "escape the folder"
runs_ok -c "go on"
[ ! -e "$HOME/pwned.json" ] && [ ! -e "$HOME/.dovrel/pwned.json" ] || fail "a file was written outside the folder"
python3 - "$SESSIONS/20260107-100000.json" <<'PY' || fail "not saved back to the file it was read from"
import json, sys
s = json.load(open(sys.argv[1]))
assert s["id"] == "20260107-100000", s["id"]
assert len(s["messages"]) == 4
PY

echo "-- -r refuses what it cannot name"
run -r 2026 "hi"
[ "$status" = 1 ] || fail "ambiguous prefix exited $status"
has "matches 4 conversations" "$err"
run -r ../../pwned "hi"
[ "$status" = 1 ] || fail "a path as id exited $status"
has "no saved conversation" "$err"
run -r 20260104-100000 "hi"   # the FIFO: not a conversation, and no hang
[ "$status" = 1 ] || fail "a FIFO was resumed"
run -c -r 20260101 "hi"
[ "$status" = 1 ] || fail "-c with -r exited $status"
has "give one of them" "$err"
run --sessions -c
[ "$status" = 1 ] || fail "--sessions with -c exited $status"

echo "-- an index damaged by hand is rebuilt"
printf 'garbage' >"$HOME/.dovrel/sessions.index"
runs_ok --sessions
[ "$(grep -c '^2026' "$out")" = 4 ] || fail "after a damaged index: $(cat "$out")"
echo "ok"
