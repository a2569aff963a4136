#!/usr/bin/env bash
# A 100 MB answer under an address-space limit: the one-shot streams it all
# to standard output without keeping it, and with --save keeps and saves the
# first 4 MiB, says so, and exits 0. Nothing aborts, nothing is lost that
# was kept.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"
start_devserver --pace-ms 0
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
cd "$E2E_TMP"

# The answer: 100 MB of words, sent in 64 KiB pieces.
python3 - "$E2E_TMP/knobs.json" <<'PY'
import json, sys
word = "lorem ipsum dolor sit amet\n"
text = word * (100_000_000 // len(word) + 1)
json.dump({"answer": text, "piece_bytes": 65536}, open(sys.argv[1], "w"))
PY
curl -sf -X POST "$DEVSERVER_URL/_dev/knobs" -H 'Content-Type: application/json' --data-binary @"$E2E_TMP/knobs.json" >/dev/null ||
  fail "knobs not taken"
rm -f "$E2E_TMP/knobs.json"
expected=$(python3 -c 'w="lorem ipsum dolor sit amet\n"; print(len(w) * (100_000_000 // len(w) + 1))')

# The program's own address space (libraries, thread stacks, curl) is a few
# hundred MB before any answer; 100 MB more than a small answer needs is
# less than the answer itself with its saved copy.
LIMIT_KB=$((900 * 1024))
limited() { (ulimit -v "$LIMIT_KB" && exec "$DOVREL" "$@"); }

echo "-- streamed through to a file, none of it kept"
set +e
limited "a huge answer" </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err"
status=$?
set -e
[ "$status" -eq 0 ] || fail "exit $status: $(head -c 500 "$E2E_TMP/err")"
[ "$(wc -c <"$E2E_TMP/out")" -eq $((expected + 1)) ] || fail "output has $(wc -c <"$E2E_TMP/out") bytes, want $((expected + 1))"

echo "-- saved: the first 4 MiB kept, the user told"
set +e
limited --save "a huge answer" </dev/null >/dev/null 2>"$E2E_TMP/err"
status=$?
set -e
[ "$status" -eq 0 ] || fail "exit $status: $(head -c 500 "$E2E_TMP/err")"
has "note: the answer passed 4 MiB; only its first 4 MiB were saved" "$E2E_TMP/err"
saved=$(ls "$HOME/.dovrel/sessions/"*.json)
python3 - "$saved" <<'PY' || fail "saved conversation: $(head -c 300 "$saved")"
import json, sys
s = json.load(open(sys.argv[1]))
answer = s["messages"][1]["content"]
assert len(answer.encode()) == 4 << 20, len(answer)
assert answer.startswith("lorem ipsum dolor sit amet\n")
PY
echo "PASS"
