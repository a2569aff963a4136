#!/bin/bash
# `dovrel TASK` against the reference service: the answer streams to stdout
# as it arrives and nothing else is written; sign-in, refusals, ctrl+c and
# the per-host keyring entries behave as the user expects.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"

cd "$E2E_TMP"
start_devserver --pace-ms 0
URL=$DEVSERVER_URL
HOST=$(host_of "$URL")
run() { DOVREL_API_URL=$URL "$DOVREL" "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err"; }

# The text the service streams for its last chat request, asked again.
replay_last_chat() {
  local token
  token=$(secret-tool lookup service dovrel username "$HOST" | json_field access_token)
  curl -s "$URL/_dev/stats" | json_get last_chat >"$E2E_TMP/last_chat.json"
  curl -sN "$URL/v1/chat/completions" -H "Authorization: Bearer $token" \
    --data-binary @"$E2E_TMP/last_chat.json" | python3 -c '
import json, sys
out = []
for line in sys.stdin:
    line = line.rstrip("\n")
    if not line.startswith("data: ") or line == "data: [DONE]" or line.startswith("data: {\"dovrel\""):
        continue
    for choice in json.loads(line[6:])["choices"]:
        out.append(choice["delta"].get("content", ""))
sys.stdout.write("".join(out))'
}

echo "-- not signed in"
if run fix the failing test; then fail "ran without a sign-in"; else rc=$?; fi
[ "$rc" = 1 ] || fail "exit code $rc without a sign-in, want 1"
grep -q "✗ not logged in, run: dovrel login" "$E2E_TMP/err" || fail "stderr: $(cat "$E2E_TMP/err")"

echo "-- answer on stdout, nothing else"
sign_in "$URL"
run fix the failing test || fail "exit $?: $(cat "$E2E_TMP/err")"
[ ! -s "$E2E_TMP/err" ] || fail "stderr not empty: $(cat "$E2E_TMP/err")"
curl -s "$URL/_dev/stats" >"$E2E_TMP/stats.json"
python3 - "$E2E_TMP/stats.json" "$PWD" <<'PY' || fail "request was not the system prompt and the task"
import json, sys
stats = json.load(open(sys.argv[1]))
chat = stats["last_chat"]
assert chat["model"] == "deepseek-chat", chat["model"]
assert chat["stream"] is True
roles = [m["role"] for m in chat["messages"]]
assert roles == ["system", "user"], roles
assert chat["messages"][1]["content"] == "fix the failing test"
assert f"Working directory: {sys.argv[2]}. OS: linux." in chat["messages"][0]["content"]
assert stats["last_user_agent"].startswith("dovrel-cli/"), stats["last_user_agent"]
PY
expected=$(replay_last_chat; printf x)
expected=${expected%x}
printf '%s\n' "$expected" | cmp -s - "$E2E_TMP/out" || {
  diff <(printf '%s\n' "$expected") "$E2E_TMP/out" | head -20
  fail "stdout is not exactly the answer and one line break"
}
if grep -q $'\x1b' "$E2E_TMP/out"; then fail "escape codes in redirected output"; fi

echo "-- pieces appear as they arrive"
knobs "$URL" '{"pieces":20,"pace_ms":150}'
DOVREL_API_URL=$URL "$DOVREL" stream please >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
pid=$!
sleep 1.2
kill -0 "$pid" 2>/dev/null || fail "the answer was not paced (process already gone)"
[ -s "$E2E_TMP/out" ] || fail "nothing on stdout after 1.2 s of a streaming answer"
wait "$pid" || fail "paced answer failed: $(cat "$E2E_TMP/err")"
[ ! -s "$E2E_TMP/err" ] || fail "stderr not empty: $(cat "$E2E_TMP/err")"

echo "-- ctrl+c keeps the partial answer"
knobs "$URL" '{"pieces":200,"pace_ms":100}'
DOVREL_API_URL=$URL "$DOVREL" long answer please >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
pid=$!
for _ in $(seq 100); do [ -s "$E2E_TMP/out" ] && break; sleep 0.05; done
sleep 0.3
start=$(now_ms)
kill -INT "$pid"
if wait "$pid"; then rc=0; else rc=$?; fi
elapsed=$(($(now_ms) - start))
[ "$rc" = 130 ] || fail "exit code $rc after ctrl+c, want 130"
[ "$elapsed" -lt 500 ] || fail "took $elapsed ms to stop after ctrl+c"
[ ! -s "$E2E_TMP/err" ] || fail "stderr after ctrl+c: $(cat "$E2E_TMP/err")"
[ "$(tail -c1 "$E2E_TMP/out" | od -An -c | tr -d ' ')" = '\n' ] || fail "no closing line break"
size=$(wc -c <"$E2E_TMP/out")
[ "$size" -gt 1 ] || fail "partial answer lost"
echo "   stopped $elapsed ms after ctrl+c with $size bytes kept"
curl -s -X DELETE "$URL/_dev/knobs" >/dev/null

echo "-- service refusals show the service's message"
mkdir -p "$E2E_TMP/project/.dovrel"
printf 'model = "qwen3-coder"\n' >"$E2E_TMP/project/.dovrel/config.toml"
if (cd "$E2E_TMP/project" && run task); then fail "a model outside the plan answered"; else rc=$?; fi
[ "$rc" = 1 ] || fail "exit $rc for a model outside the plan"
grep -q "✗ qwen3-coder needs the MAX plan (you have PRO)" "$E2E_TMP/err" || fail "stderr: $(cat "$E2E_TMP/err")"
knobs "$URL" '{"chat_fault":"rate_limited","fault_times":1}'
if run task; then fail "rate limit ignored"; fi
grep -q "✗ too many requests, slow down" "$E2E_TMP/err" || fail "stderr: $(cat "$E2E_TMP/err")"
knobs "$URL" '{"chat_fault":"drop","fault_after":3,"fault_times":1}'
if run task; then fail "a dropped stream counted as success"; fi
grep -q "✗ stream interrupted: " "$E2E_TMP/err" || fail "stderr: $(cat "$E2E_TMP/err")"
[ "$(wc -c <"$E2E_TMP/out")" -gt 1 ] || fail "pieces before the drop were lost"

echo "-- service text cannot drive the terminal"
# The demo model quotes the request, so an escape sequence in the task comes
# back in the answer. Into a pipe it stays byte for byte; into a terminal it
# is neutralised.
task=$'set \e]0;owned\a title and \e[31mred'
run "$task" || fail "exit $?: $(cat "$E2E_TMP/err")"
grep -q $'\e]0;owned' "$E2E_TMP/out" || fail "piped output was altered"
DOVREL_API_URL=$URL script -qec "$(printf '%q ' "$DOVREL" "$task")" /dev/null >"$E2E_TMP/tty" 2>&1 ||
  fail "terminal run failed: $(cat "$E2E_TMP/tty")"
grep -q "title and" "$E2E_TMP/tty" || fail "no answer in the terminal run: $(head -c 300 "$E2E_TMP/tty")"
if grep -q $'\e]0;owned' "$E2E_TMP/tty" || grep -q $'\e\[31mred' "$E2E_TMP/tty"; then
  fail "escape sequences from the service reached the terminal"
fi

echo "-- one keyring entry per host; a trailing / shares it"
start_devserver --pace-ms 0 --access-ttl 10
OTHER=$DEVSERVER_URL
sign_in "$OTHER"
before=$(secret-tool lookup service dovrel username "$(host_of "$OTHER")")
# Tokens that expire within 30 s are refreshed first, so every run saves.
DOVREL_API_URL="$OTHER/" "$DOVREL" hello >/dev/null 2>"$E2E_TMP/err" || fail "$(cat "$E2E_TMP/err")"
after=$(secret-tool lookup service dovrel username "$(host_of "$OTHER")")
[ "$before" != "$after" ] || fail "the refreshed pair was not saved for $OTHER/"
entries=$(secret-tool search --all service dovrel 2>&1 | grep -c '^attribute.username = ' || true)
[ "$entries" = 2 ] || fail "$entries keyring entries for two hosts, want 2"
run hello || fail "first host lost its sign-in: $(cat "$E2E_TMP/err")"

echo "PASS"
