#!/bin/sh
# CPU cost of streaming one long answer through `dovrel TASK` against the
# reference service, next to `curl -sN` receiving the very same stream in the
# same run (the floor: bytes in, bytes out, no decoding). Prints both CPU
# times (user + system, best of three; dovrel's includes its keyring look-up)
# and their ratio, both peak resident sizes, and the time from start to the
# first byte of the answer on standard output.
# Usage: bench/stream_oneshot.sh   (scripts/bench sets DOVREL_BUILD_DIR)
set -eu
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
PIECES=${PIECES:-20000}
ROUNDS=${ROUNDS:-3}

. "$(dirname "$0")/../tests/e2e/lib/service.sh"
e2e_setup "$@"

start_devserver --pace-ms 0 --pieces "$PIECES"
describe_service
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

# Peak resident memory of one command, in MiB.
rss_of() {
  /usr/bin/time -f '%M' -o "$E2E_TMP/rss" "$@" >/dev/null 2>"$E2E_TMP/err" ||
    fail "$* failed: $(cat "$E2E_TMP/err")"
  awk 'END { printf "%.1f", $1 / 1024 }' "$E2E_TMP/rss"
}

# Milliseconds from starting a command to the first byte on its standard
# output (the rest is read and dropped).
first_byte_of() {
  python3 -c '
import subprocess, sys, time
start = time.monotonic()
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
p.stdout.read(1)
print("%.2f" % ((time.monotonic() - start) * 1000))
p.stdout.read()
sys.exit(p.wait())' "$@"
}

export DOVREL_API_URL=$DEVSERVER_URL
dovrel_cmd=("$DOVREL" stream a long answer)
curl_cmd=(curl -sN "$DEVSERVER_URL/v1/chat/completions" -H "Authorization: Bearer $token"
          -H 'Content-Type: application/json' -d "$body")
run_dovrel() { "${dovrel_cmd[@]}"; }
run_curl() { "${curl_cmd[@]}"; }

# Both must really see the whole stream, or the comparison means nothing.
lines=$(run_curl | grep -c '^data: {"id"')
[ "$lines" -ge "$PIECES" ] || fail "curl saw $lines pieces, want $PIECES"
bytes=$(run_dovrel | wc -c)
[ "$bytes" -gt "$PIECES" ] || fail "dovrel wrote only $bytes bytes"

for f in dovrel curl dovrel.first curl.first; do : >"$E2E_TMP/$f"; done
for _ in $(seq "$ROUNDS"); do
  cpu_of run_dovrel >>"$E2E_TMP/dovrel"
  cpu_of run_curl >>"$E2E_TMP/curl"
  first_byte_of "${dovrel_cmd[@]}" >>"$E2E_TMP/dovrel.first"
  first_byte_of "${curl_cmd[@]}" >>"$E2E_TMP/curl.first"
done
read -r d_cpu d_wall < <(best <"$E2E_TMP/dovrel")
read -r c_cpu c_wall < <(best <"$E2E_TMP/curl")
d_first=$(best <"$E2E_TMP/dovrel.first")
c_first=$(best <"$E2E_TMP/curl.first")
d_rss=$(rss_of "${dovrel_cmd[@]}")
c_rss=$(rss_of "${curl_cmd[@]}")

echo "pieces per answer      $PIECES (answer text $bytes bytes), best of $ROUNDS"
echo "dovrel  cpu ${d_cpu}s  wall ${d_wall}s  peak ${d_rss} MiB  first byte ${d_first} ms"
echo "curl    cpu ${c_cpu}s  wall ${c_wall}s  peak ${c_rss} MiB  first byte ${c_first} ms"
awk -v d="$d_cpu" -v c="$c_cpu" -v n="$PIECES" 'BEGIN {
  if (c <= 0) c = 0.001
  printf "cpu ratio dovrel/curl  %.2f (goal <= 2, dovrel peak <= 10 MiB)\n", d / c
  printf "dovrel cpu per piece   %.1f us\n", d / n * 1e6
}'
