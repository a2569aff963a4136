#!/bin/sh
# CPU cost of streaming one long answer through `dovrel TASK` against the
# reference service, next to `curl -sN` receiving the very same stream in the
# same run (the floor: bytes in, bytes out, no decoding). Prints both CPU
# times (user + system, best of three) and their ratio.
# Usage: bench/stream_oneshot.sh   (scripts/bench sets DOVREL_BUILD_DIR)
set -eu
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
PIECES=${PIECES:-20000}
ROUNDS=${ROUNDS:-3}

. "$(dirname "$0")/../tests/e2e/lib/service.sh"
e2e_setup "$@"

start_devserver --pace-ms 0 --pieces "$PIECES"
sign_in "$DEVSERVER_URL"
token=$(secret-tool lookup service dovrel username "$(host_of "$DEVSERVER_URL")" | json_field access_token)
body='{"messages":[{"role":"user","content":"stream a long answer"}],"model":"deepseek-chat","stream":true}'

# "user+sys wall" seconds of one command (its stdout discarded).
cpu_of() {
  local TIMEFORMAT='%U %S %R' t
  t=$( { time "$@" >/dev/null 2>"$E2E_TMP/err"; } 2>&1 ) || fail "$* failed: $(cat "$E2E_TMP/err")"
  awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' <<<"$t"
}

best() { sort -n | head -n1; }

run_dovrel() { DOVREL_API_URL=$DEVSERVER_URL "$DOVREL" stream a long answer; }
run_curl() {
  curl -sN "$DEVSERVER_URL/v1/chat/completions" -H "Authorization: Bearer $token" \
    -H 'Content-Type: application/json' -d "$body"
}

# Both must really see the whole stream, or the comparison means nothing.
lines=$(run_curl | grep -c '^data: {"id"')
[ "$lines" -ge "$PIECES" ] || fail "curl saw $lines pieces, want $PIECES"
bytes=$(run_dovrel | wc -c)
[ "$bytes" -gt "$PIECES" ] || fail "dovrel wrote only $bytes bytes"

: >"$E2E_TMP/dovrel" ; : >"$E2E_TMP/curl"
for _ in $(seq "$ROUNDS"); do
  cpu_of run_dovrel >>"$E2E_TMP/dovrel"
  cpu_of run_curl >>"$E2E_TMP/curl"
done
read -r d_cpu d_wall < <(best <"$E2E_TMP/dovrel")
read -r c_cpu c_wall < <(best <"$E2E_TMP/curl")

echo "pieces per answer      $PIECES (answer text $bytes bytes), best of $ROUNDS"
echo "dovrel  cpu ${d_cpu}s  wall ${d_wall}s"
echo "curl    cpu ${c_cpu}s  wall ${c_wall}s"
awk -v d="$d_cpu" -v c="$c_cpu" -v n="$PIECES" 'BEGIN {
  if (c <= 0) c = 0.001
  printf "cpu ratio dovrel/curl  %.2f\n", d / c
  printf "dovrel cpu per piece   %.1f us\n", d / n * 1e6
}'
