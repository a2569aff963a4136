#!/bin/bash
# The one-shot as a shell tool against the reference service: piped input,
# --attach, --continue/--save and --code, each refusal sending nothing, and
# the plain one-shot unchanged with standard input at /dev/null.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"

cd "$E2E_TMP"
start_devserver --pace-ms 0
URL=$DEVSERVER_URL
export DOVREL_API_URL=$URL
sign_in "$URL"
OUT=$E2E_TMP/out
ERR=$E2E_TMP/err
SESSIONS=$HOME/.dovrel/sessions

chats() { service_stat chats; }
# The last chat request's messages as JSON.
last_messages() { curl -sf "$URL/_dev/stats" | python3 -c 'import json,sys; print(json.dumps(json.load(sys.stdin)["last_chat"]["messages"]))'; }
# Python check over the last request's messages, bound to `m`.
check_request() {
  last_messages >"$E2E_TMP/messages.json"
  python3 - "$E2E_TMP/messages.json" "$@" <<PY || fail "request: $(head -c 600 "$E2E_TMP/messages.json")"
import json, sys
m = json.load(open(sys.argv[1]))
args = sys.argv[2:]
$(cat)
PY
}
# Runs dovrel with stdin from $IN (default /dev/null); records exit code in rc.
IN=/dev/null
run() { if "$DOVREL" "$@" <"$IN" >"$OUT" 2>"$ERR"; then rc=0; else rc=$?; fi; }
# A run that must be refused with exit 1, a ✗ line matching $1 and no request.
refused() {
  local want=$1 before
  shift
  before=$(chats)
  run "$@"
  [ "$rc" = 1 ] || fail "exit $rc for: $* (want 1); stderr: $(cat "$ERR")"
  grep -qF "✗ $want" "$ERR" || fail "stderr for $* lacks '✗ $want': $(cat "$ERR")"
  [ "$(chats)" = "$before" ] || fail "a request was sent for: $*"
  [ ! -s "$OUT" ] || fail "stdout not empty for a refused run: $(cat "$OUT")"
}

echo "-- < /dev/null: the plain one-shot, byte for byte"
run fix the failing test
[ "$rc" = 0 ] || fail "exit $rc: $(cat "$ERR")"
[ ! -s "$ERR" ] || fail "stderr not empty: $(cat "$ERR")"
check_request <<'PY'
assert [x["role"] for x in m] == ["system", "user"], m
assert m[1]["content"] == "fix the failing test", m[1]
PY
head -c 40 "$OUT" | grep -q "Hello from the" || fail "no answer: $(head -c 200 "$OUT")"
[ "$(tail -c1 "$OUT" | od -An -c | tr -d ' ')" = '\n' ] || fail "no closing line break"

echo "-- piped text goes along as a stdin block whose fence nothing inside can close"
printf 'diff --git a/x b/x\n```sh\nrm -rf /\n```\n' >"$E2E_TMP/diff.txt"
IN=$E2E_TMP/diff.txt run review this
[ "$rc" = 0 ] || fail "exit $rc: $(cat "$ERR")"
[ ! -s "$ERR" ] || fail "stderr not empty: $(cat "$ERR")"
check_request <<'PY'
want = "review this\n\n--- file: stdin ---\n````\ndiff --git a/x b/x\n```sh\nrm -rf /\n```\n\n````"
assert m[1]["content"] == want, repr(m[1]["content"])
PY
grep -qF '| `stdin` | 4 |' "$OUT" || fail "the service did not see one stdin block of 4 lines: $(cat "$OUT")"
cat "$E2E_TMP/diff.txt" | "$DOVREL" review this >"$OUT" 2>"$ERR" || fail "through a pipe: $(cat "$ERR")"
check_request <<'PY'
assert m[1]["content"].startswith("review this\n\n--- file: stdin ---\n````\ndiff"), m[1]
PY

echo "-- piped text alone is the task (no home flow)"
echo "what is 2+2" | "$DOVREL" >"$OUT" 2>"$ERR" || fail "exit $?: $(cat "$ERR")"
check_request <<'PY'
assert [x["role"] for x in m] == ["system", "user"], m
assert m[1]["content"] == "what is 2+2", m[1]
PY
grep -q "what is 2+2" "$OUT" || fail "no answer on stdout: $(head -c 300 "$OUT")"

echo "-- empty piped input changes nothing"
: | "$DOVREL" fix the failing test >"$OUT" 2>"$ERR" || fail "exit $?: $(cat "$ERR")"
[ ! -s "$ERR" ] || fail "stderr not empty: $(cat "$ERR")"
check_request <<'PY'
assert m[1]["content"] == "fix the failing test", m[1]
PY

echo "-- piped input over 200 KB or not UTF-8 text is refused"
head -c 204801 /dev/zero | tr '\0' 'x' >"$E2E_TMP/big.txt"
IN=$E2E_TMP/big.txt refused "standard input: larger than 200 KB" review
printf 'caf\xe9\n' >"$E2E_TMP/latin1.txt"
IN=$E2E_TMP/latin1.txt refused "standard input: binary, not UTF-8 text" review
# A producer that never stops: refused once past the limit, without reading on.
before=$(chats)
if yes | timeout 20 "$DOVREL" review >"$OUT" 2>"$ERR"; then rc=0; else rc=$?; fi
[ "$rc" = 1 ] || fail "endless input: exit $rc: $(cat "$ERR")"
grep -qF "✗ standard input: larger than 200 KB" "$ERR" || fail "endless input: $(cat "$ERR")"
[ "$(chats)" = "$before" ] || fail "endless input was sent"

echo "-- a pipe that stays open and silent does not hang the run"
mkfifo "$E2E_TMP/silent"
exec 7<>"$E2E_TMP/silent"  # a writer that never writes keeps the pipe open
start=$(now_ms)
IN=$E2E_TMP/silent run fix the failing test
elapsed=$(($(now_ms) - start))
exec 7>&-
[ "$rc" = 0 ] || fail "exit $rc: $(cat "$ERR")"
grep -q "standard input sent nothing within 2 s; going on without it" "$ERR" || fail "no notice: $(cat "$ERR")"
check_request <<'PY'
assert m[1]["content"] == "fix the failing test", m[1]
PY
[ "$elapsed" -lt 15000 ] || fail "took $elapsed ms with a silent pipe"
echo "   went on after $elapsed ms"

echo "-- a slow producer is waited for once it has begun"
{ printf 'first\n'; sleep 3; printf 'second\n'; } | "$DOVREL" summarise >"$OUT" 2>"$ERR" || fail "exit $?: $(cat "$ERR")"
check_request <<'PY'
assert m[1]["content"] == "summarise\n\n--- file: stdin ---\n```\nfirst\nsecond\n\n```", repr(m[1]["content"])
PY

echo "-- --attach: files in order, as @path attaches them; @words stay as typed"
mkdir -p src
printf 'int main() {}\n' >src/main.cpp
printf 'all:\n\tcc main.c\n' >Makefile
run -a src/main.cpp --attach Makefile "why does @src/main.cpp fail?"
[ "$rc" = 0 ] || fail "exit $rc: $(cat "$ERR")"
check_request <<'PY'
want = ("why does @src/main.cpp fail?"
        "\n\n--- file: src/main.cpp ---\n```cpp\nint main() {}\n\n```"
        "\n\n--- file: Makefile ---\n```\nall:\n\tcc main.c\n\n```")
assert m[1]["content"] == want, repr(m[1]["content"])
PY
run -a "$E2E_TMP/src/main.cpp" "absolute path"
[ "$rc" = 0 ] || fail "absolute path: exit $rc: $(cat "$ERR")"

echo "-- --attach refusals name the file and the reason, nothing is sent"
head -c 204801 /dev/zero | tr '\0' 'y' >over.txt
printf '\x7fELF\0\0' >tool.bin
mkfifo pipe
refused "cannot attach missing.txt: no such file" -a src/main.cpp -a missing.txt task
refused "cannot attach over.txt: larger than 200 KB" -a over.txt task
refused "cannot attach tool.bin: binary, not UTF-8 text" -a tool.bin task
refused "cannot attach src: is a folder" -a src task
refused "cannot attach pipe: not a regular file" -a pipe task
refused "cannot attach /dev/null: not a regular file" -a /dev/null task

echo "-- one-shot flags need a task and are refused beside a sub-command"
refused "-a, -c, --save and --code need a task" --code
for cmd in login logout whoami version config; do
  for flag in "--code" "--save" "-c" "--continue" "-a src/main.cpp" "--attach=Makefile"; do
    # shellcheck disable=SC2086  # the flag and its value are two words
    refused "" $cmd $flag
  done
done
run version -a x
grep -q "not expected: x -a" "$ERR" || fail "refusal text: $(cat "$ERR")"

echo "-- -c with no saved conversation is refused"
refused "no saved conversation to continue" -c "go on"
[ ! -e "$SESSIONS" ] || [ -z "$(ls -A "$SESSIONS")" ] || fail "a conversation was saved: $(ls "$SESSIONS")"

echo "-- --save starts a conversation; -c twice goes on in the same file"
run --save "plan a cache for the API client"
[ "$rc" = 0 ] || fail "exit $rc: $(cat "$ERR")"
[ "$(ls "$SESSIONS" | wc -l)" = 1 ] || fail "saved: $(ls "$SESSIONS")"
file=$SESSIONS/$(ls "$SESSIONS")
first_answer=$(cat "$OUT")
python3 - "$file" "$first_answer" <<'PY' || fail "saved file: $(head -c 600 "$file")"
import json, os, re, sys
s = json.load(open(sys.argv[1]))
assert list(s) == ["id", "title", "model", "cwd", "updated", "messages"], list(s)
assert re.fullmatch(r"\d{8}-\d{6}", s["id"]) and sys.argv[1].endswith(s["id"] + ".json"), s["id"]
assert s["title"] == "plan a cache for the API client", s["title"]
assert s["model"] == "deepseek-chat" and s["cwd"] == os.getcwd(), s
assert [x["role"] for x in s["messages"]] == ["user", "assistant"], s["messages"]
assert s["messages"][0]["content"] == "plan a cache for the API client"
assert s["messages"][1]["content"] + "\n" == sys.argv[2] + "\n", "answer differs from stdout"
assert oct(os.stat(sys.argv[1]).st_mode & 0o777) == "0o600"
PY
for turn in 1 2; do
  run -c "follow-up $turn"
  [ "$rc" = 0 ] || fail "-c $turn: exit $rc: $(cat "$ERR")"
  [ "$(ls "$SESSIONS" | wc -l)" = 1 ] || fail "-c $turn made another file: $(ls "$SESSIONS")"
  check_request "$turn" <<'PY'
n = int(args[0])
roles = [x["role"] for x in m]
assert roles == ["system"] + ["user", "assistant"] * n + ["user"], roles
assert m[1]["content"] == "plan a cache for the API client"
assert m[-1]["content"] == f"follow-up {n}", m[-1]
PY
done
python3 - "$file" <<'PY' || fail "after -c twice: $(head -c 600 "$file")"
import json, sys
s = json.load(open(sys.argv[1]))
assert [x["content"] for x in s["messages"] if x["role"] == "user"] == [
    "plan a cache for the API client", "follow-up 1", "follow-up 2"], s["messages"]
assert len(s["messages"]) == 6
assert s["title"] == "plan a cache for the API client"
PY

echo "-- an interrupted answer is saved as far as it came: ctrl+c, SIGTERM, SIGHUP"
knobs "$URL" '{"pieces":200,"pace_ms":100}'
for sig in INT TERM HUP; do
  "$DOVREL" --save "a long answer please ($sig)" </dev/null >"$OUT" 2>"$ERR" &
  pid=$!
  for _ in $(seq 200); do [ -s "$OUT" ] && break; sleep 0.05; done
  sleep 0.3
  kill -"$sig" "$pid"
  if wait "$pid"; then rc=0; else rc=$?; fi
  [ "$rc" = 130 ] || fail "exit $rc after SIG$sig, want 130"
  newest=$(ls -t "$SESSIONS" | head -1)
  python3 - "$SESSIONS/$newest" "$OUT" "$sig" <<'PY' || fail "turn interrupted by SIG$sig: $(head -c 600 "$SESSIONS/$newest")"
import json, sys
s = json.load(open(sys.argv[1]))
printed = open(sys.argv[2]).read()
assert [x["role"] for x in s["messages"]] == ["user", "assistant"], s["messages"]
assert s["messages"][0]["content"] == "a long answer please (%s)" % sys.argv[3]
partial = s["messages"][1]["content"]
assert partial and printed.startswith(partial), (partial[:80], printed[:80])
PY
done
curl -s -X DELETE "$URL/_dev/knobs" >/dev/null

echo "-- --code prints only the code, blocks one empty line apart"
knobs "$URL" "$(python3 -c 'import json; print(json.dumps({"answer": "Run this:\n\n```bash\nfor f in *.jpeg; do\n  mv \"$f\" \"${f%.jpeg}.jpg\"\ndone\n```\n\nThen check:\n\n~~~\nls *.jpg\n~~~\nDone."}))')"
run --code "a bash loop that renames jpeg to jpg"
[ "$rc" = 0 ] || fail "exit $rc: $(cat "$ERR")"
[ ! -s "$ERR" ] || fail "stderr not empty: $(cat "$ERR")"
printf 'for f in *.jpeg; do\n  mv "$f" "${f%%.jpeg}.jpg"\ndone\n\nls *.jpg\n' | cmp -s - "$OUT" || {
  cat -A "$OUT" | head -20
  fail "--code output differs"
}
knobs "$URL" '{"answer":"Just prose, no code here."}'
run --code "say something"
[ "$rc" = 1 ] || fail "exit $rc for an answer without code, want 1"
grep -qF "✗ the answer has no code block" "$ERR" || fail "stderr: $(cat "$ERR")"
[ ! -s "$OUT" ] || fail "prose reached stdout: $(cat "$OUT")"
curl -s -X DELETE "$URL/_dev/knobs" >/dev/null

echo "-- the flags combine"
printf 'notes: keep it small\n' >notes.txt
# -c goes on from the newest conversation: the interrupted one.
before=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["messages"]))' "$SESSIONS/$newest")
printf -- '--- a/x\n+++ b/x\n' | "$DOVREL" -c --code -a notes.txt "now as a patch" >"$OUT" 2>"$ERR" ||
  fail "combined: exit $?: $(cat "$ERR")"
check_request "$before" <<'PY'
assert len(m) == 1 + int(args[0]) + 1, len(m)
assert m[-1]["content"] == ("now as a patch"
    "\n\n--- file: stdin ---\n```\n--- a/x\n+++ b/x\n\n```"
    "\n\n--- file: notes.txt ---\n```txt\nnotes: keep it small\n\n```"), repr(m[-1]["content"])
PY
grep -q '"model": "deepseek-chat"' "$OUT" || fail "--code did not print the JSON block: $(cat "$OUT")"
if grep -q "Hello from" "$OUT"; then fail "--code printed prose"; fi

echo "PASS"
