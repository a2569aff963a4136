#!/usr/bin/env bash
# A 100 MB answer under an address-space limit: the one-shot streams it all
# to standard output without keeping it, and with --save keeps and saves the
# first 4 MiB, says so, and exits 0. Nothing aborts, nothing is lost that
# was kept.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"
cd "$E2E_TMP"

# The answer: 100 MB of words, sent in 64 KiB pieces.
python3 - "$E2E_TMP/knobs.json" <<'PY'
import json, sys
word = "lorem ipsum dolor sit amet\n"
text = word * (100_000_000 // len(word) + 1)
json.dump({"answer": text, "piece_bytes": 65536}, open(sys.argv[1], "w"))
PY
# A service of its own for each run: one such answer uses up a period's credits.
fresh_service() {
  start_devserver --pace-ms 0
  sign_in "$DEVSERVER_URL"
  export DOVREL_API_URL=$DEVSERVER_URL
  curl -sf -X POST "$DEVSERVER_URL/_dev/knobs" -H 'Content-Type: application/json' \
    --data-binary @"$E2E_TMP/knobs.json" >/dev/null || fail "knobs not taken"
}
expected=$(python3 -c 'w="lorem ipsum dolor sit amet\n"; print(len(w) * (100_000_000 // len(w) + 1))')

# A small answer runs in 150 MB of address space (libraries, thread stacks,
# curl); 300 MB holds no 100 MB answer grown piece by piece (its string
# doubles past 128 MB on the way) beside a saved copy.
LIMIT_KB=$((300 * 1024))
limited() { (ulimit -v "$LIMIT_KB" && exec "$DOVREL" "$@"); }
if [ "$(nm -D "$DOVREL" 2>/dev/null | grep -c __asan_init)" -gt 0 ]; then
  # AddressSanitizer reserves terabytes of shadow memory up front: no limit
  # on the address space can hold, so the behaviour is checked without one.
  echo "   (AddressSanitizer build: no address-space limit)"
  limited() { "$DOVREL" "$@"; }
fi

echo "-- streamed through to a file, none of it kept"
fresh_service
set +e
limited "a huge answer" </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err"
status=$?
set -e
[ "$status" -eq 0 ] || fail "exit $status: $(head -c 500 "$E2E_TMP/err")"
[ "$(wc -c <"$E2E_TMP/out")" -eq $((expected + 1)) ] || fail "output has $(wc -c <"$E2E_TMP/out") bytes, want $((expected + 1))"

echo "-- saved: the first 4 MiB kept, the user told"
fresh_service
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
