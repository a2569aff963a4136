#!/bin/sh
# Time the reference service takes to answer small requests on one reused
# connection, as the program's client reuses it: 1, 10 and 100 health checks
# and short streamed answers (3 pieces, no pacing) in a row. Prints the
# median and the total per count. A delay of about 40 ms per answer is
# Nagle's algorithm on the service's sockets meeting the client's delayed
# acknowledgements; every wall-clock figure taken against such a service
# measures the service, not the client.
# With DOVREL_BASELINE set to another build of the program, the reference
# service built beside it (dovrel-devserver in the same folder) is measured
# too, in the same run.
# Usage: [DOVREL_BASELINE=path/to/dovrel] bench/service_latency.sh
#        (scripts/bench sets DOVREL_BUILD_DIR)
set -eu
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi

. "$(dirname "$0")/../tests/e2e/lib/service.sh"
e2e_setup "$@"

# Milliseconds per request over one connection: "median total" for $3
# requests of kind $2 (health or chat) to the service at $1 with token $4.
timed_requests() {
  python3 - "$@" <<'PY'
import http.client, json, statistics, sys, time, urllib.parse
url, kind, count, token = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
u = urllib.parse.urlparse(url)
conn = http.client.HTTPConnection(u.hostname, u.port)
body = json.dumps({"messages": [{"role": "user", "content": "hi"}], "model": "deepseek-chat", "stream": True})
times = []
for _ in range(count):
    start = time.monotonic()
    if kind == "health":
        conn.request("GET", "/v1/health")
    else:
        conn.request("POST", "/v1/chat/completions", body,
                     {"Authorization": "Bearer " + token, "Content-Type": "application/json"})
    response = conn.getresponse()
    response.read()
    if response.status != 200:
        sys.exit("status %d for %s" % (response.status, kind))
    times.append((time.monotonic() - start) * 1000)
print("%.2f %.1f" % (statistics.median(times), sum(times)))
PY
}

# Every figure of the service program $1, labelled $2.
measure() {
  local DEVSERVER=$1  # what start_devserver and describe_service see
  start_devserver --pace-ms 0 --pieces 3
  describe_service
  sign_in "$DEVSERVER_URL"
  local token kind count median total
  token=$(secret-tool lookup service dovrel username "$(host_of "$DEVSERVER_URL")" | json_field access_token)
  for kind in health chat; do
    for count in 1 10 100; do
      read -r median total <<<"$(timed_requests "$DEVSERVER_URL" "$kind" "$count" "$token")"
      printf '  %-9s %-6s x%-4s median %7.2f ms  total %8.1f ms\n' "$2" "$kind" "$count" "$median" "$total"
      echo "$2 $kind $count $median" >>"$E2E_TMP/figures"
    done
  done
  kill "$DEVSERVER_PID"
  wait "$DEVSERVER_PID" 2>/dev/null || true
}

echo "small requests on one reused connection, load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "${DOVREL_BASELINE:-}" ]; then
  base_server="$(dirname "$DOVREL_BASELINE")/dovrel-devserver"
  [ -x "$base_server" ] || fail "no $base_server beside $DOVREL_BASELINE"
  measure "$base_server" baseline
fi
measure "$DEVSERVER" this
if [ -n "${DOVREL_BASELINE:-}" ]; then
  awk '{ m[$1 " " $2 " " $3] = $4 }
       END { split("health chat", kinds, " ")
             for (i = 1; i <= 2; i++) { b = m["baseline " kinds[i] " 100"]; t = m["this " kinds[i] " 100"]
               if (t > 0) printf "  %s x100: median %.1fx faster than the baseline\n", kinds[i], b / t } }' \
    "$E2E_TMP/figures"
fi
