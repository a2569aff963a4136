#!/bin/bash
# `dovrel --json` and `--stream-json` against the reference service: every
# shape (answer, reasoning, usage, a saved conversation, a refused request,
# a dropped stream, ctrl+c), the exit codes of the plain one-shot, and
# nothing on standard output but JSON objects, one a line.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"

cd "$E2E_TMP"
start_devserver --pace-ms 0
URL=$DEVSERVER_URL
sign_in "$URL"
export DOVREL_API_URL=$URL
mkdir -p reasoner/.dovrel
printf 'model = "dovrel-think"\n' >reasoner/.dovrel/config.toml

# check SHAPE CASE: reads the run's stdout and asserts what CASE must show.
check() {
  python3 - "$1" "$2" "$E2E_TMP/out" "$HOME/.dovrel/sessions" <<'PY' || fail "$1 $2: $(head -c 600 "$E2E_TMP/out")"
import json, os, sys
shape, case, path, sessions = sys.argv[1:]
raw = open(path, "rb").read().decode("utf-8")
assert raw.endswith("\n"), "output does not end with a line break"
objs = [json.loads(line) for line in raw[:-1].split("\n")]  # every line is one JSON object

if shape == "json":
    assert len(objs) == 1, "%d objects" % len(objs)
    r = objs[0]
    assert r["type"] == "result"
    assert isinstance(r["elapsed_ms"], int) and r["elapsed_ms"] >= 0
    answer, reasoning, usage = r["answer"], r["reasoning"], r.get("usage")
    error, conversation, model = r.get("error"), r.get("conversation"), r["model"]
else:
    types = [o["type"] for o in objs]
    assert types[0] == "start", types
    assert types[-1] in ("end", "error"), types
    assert all(t == "piece" for t in types[1:-1] if t != "usage"), types
    assert types.count("usage") <= 1 and ("usage" not in types or types.index("usage") == len(types) - 2), types
    model = objs[0]["model"]
    answer = "".join(o["content"] for o in objs if o["type"] == "piece")
    reasoning = "".join(o["reasoning"] for o in objs if o["type"] == "piece")
    usage = next((o for o in objs if o["type"] == "usage"), None)
    last = objs[-1]
    error = last.get("error")
    conversation = last.get("conversation")
    assert (error is None) == (last["type"] == "end")
    assert objs[0].get("conversation") in (None, conversation) or conversation is None
    assert isinstance(last["elapsed_ms"], int) and last["elapsed_ms"] >= 0

def has_usage():
    assert usage is not None, "no usage"
    assert usage["prompt_tokens"] > 0 and usage["completion_tokens"] > 0, usage
    assert usage["credits"] >= 1 and usage["credits_total"] > 0, usage

if case == "answer":
    assert model == "deepseek-chat", model
    assert answer and reasoning == "" and error is None and conversation is None
    has_usage()
elif case == "reasoning":
    assert model == "deepseek-reasoner", model
    assert reasoning and answer and error is None
    has_usage()
elif case == "saved":
    assert error is None and conversation, conversation
    saved = json.load(open(os.path.join(sessions, conversation + ".json")))
    assert saved["messages"][-1]["content"] == answer, "the saved answer differs"
elif case == "refused":
    assert error == {"code": "rate_limited", "message": "too many requests, slow down"}, error
    assert answer == "" and usage is None
elif case == "dropped":
    assert error["code"] == "stream_interrupted", error
    assert error["message"].startswith("stream interrupted: "), error
    assert answer, "the pieces before the drop are lost"
elif case == "ctrl+c":
    assert error == {"code": "cancelled", "message": "interrupted"}, error
    assert answer, "the pieces before ctrl+c are lost"
else:
    raise SystemExit("unknown case " + case)
PY
}

# case       exit  knobs                                                   folder    flags
cases=(
  "answer    0     {}                                                      .         "
  "reasoning 0     {}                                                      reasoner  "
  "saved     0     {}                                                      .         --save"
  "refused   1     {\"chat_fault\":\"rate_limited\",\"fault_times\":1}     .         "
  "dropped   1     {\"chat_fault\":\"drop\",\"fault_after\":3,\"fault_times\":1} . "
)
for shape in json stream-json; do
  for row in "${cases[@]}"; do
    read -r name want knob folder flags <<<"$row"
    echo "-- --$shape: $name"
    curl -sf -X DELETE "$URL/_dev/knobs" >/dev/null
    knobs "$URL" "$knob"
    set +e
    # shellcheck disable=SC2086  # the flags are words
    (cd "$folder" && "$DOVREL" "--$shape" $flags explain the build >"$E2E_TMP/out" 2>"$E2E_TMP/err")
    status=$?
    set -e
    [ "$status" = "$want" ] || fail "--$shape $name: exit $status, want $want: $(cat "$E2E_TMP/err")"
    if [ "$want" = 0 ]; then
      [ ! -s "$E2E_TMP/err" ] || fail "--$shape $name: stderr: $(cat "$E2E_TMP/err")"
    else
      grep -q "✗ " "$E2E_TMP/err" || fail "--$shape $name: no error line on stderr: $(cat "$E2E_TMP/err")"
    fi
    check "$shape" "$name"
  done

  echo "-- --$shape: ctrl+c"
  knobs "$URL" '{"pieces":200,"pace_ms":50}'
  "$DOVREL" "--$shape" a long answer please >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  pid=$!
  # --stream-json shows pieces as they come; --json only at the end.
  if [ "$shape" = stream-json ]; then
    for _ in $(seq 100); do [ "$(grep -c '"type":"piece"' "$E2E_TMP/out")" -ge 3 ] && break; sleep 0.05; done
    [ "$(grep -c '"type":"piece"' "$E2E_TMP/out")" -ge 3 ] || fail "no pieces streamed while the answer runs"
  else
    sleep 1
    [ ! -s "$E2E_TMP/out" ] || fail "--json wrote before the end: $(cat "$E2E_TMP/out")"
  fi
  kill -INT "$pid"
  if wait "$pid"; then status=0; else status=$?; fi
  [ "$status" = 130 ] || fail "--$shape: exit $status after ctrl+c, want 130"
  [ ! -s "$E2E_TMP/err" ] || fail "--$shape: stderr after ctrl+c: $(cat "$E2E_TMP/err")"
  check "$shape" "ctrl+c"
  curl -sf -X DELETE "$URL/_dev/knobs" >/dev/null
done

echo "-- a refusal before the request is JSON too"
if "$DOVREL" --json -a missing.txt explain >"$E2E_TMP/out" 2>"$E2E_TMP/err"; then fail "a missing attachment went"; fi
python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))
assert r["error"] == {"code": "error", "message": "cannot attach missing.txt: no such file"}, r
' "$E2E_TMP/out" || fail "refusal: $(cat "$E2E_TMP/out")"

echo "-- the JSON outputs exclude --code, --render and each other"
for flags in "--json --code" "--stream-json --render" "--json --stream-json"; do
  # shellcheck disable=SC2086
  if "$DOVREL" $flags task >"$E2E_TMP/out" 2>"$E2E_TMP/err"; then fail "$flags accepted"; else status=$?; fi
  [ "$status" = 1 ] || fail "$flags: exit $status"
  grep -q "excludes" "$E2E_TMP/err" || fail "$flags: $(cat "$E2E_TMP/err")"
  [ ! -s "$E2E_TMP/out" ] || fail "$flags: stdout: $(cat "$E2E_TMP/out")"
done

echo "-- the JSON outputs need a task"
for flag in --json --stream-json; do
  if "$DOVREL" "$flag" </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err"; then fail "$flag ran without a task"; fi
  grep -q "✗ --json and --stream-json need a task" "$E2E_TMP/err" || fail "$flag: $(cat "$E2E_TMP/err")"
done

echo "PASS"
