#!/usr/bin/env bash
# Input from outside that once reached undefined behaviour: a service that
# answers numbers no integer holds (1e111), settings bytes that are not
# UTF-8 (toml++ asserted on CE CE 88), time limits that overflow as
# milliseconds. Each is a clear error line and exit code 1, never an abort.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"
cd "$E2E_TMP"

# A service of one Python handler class H (read from standard input) on
# loopback, with a sign-in stored for it; sets URL.
fake_service() {
  local port="$E2E_TMP/port.$RANDOM"
  { cat; printf '%s\n' 's = http.server.HTTPServer(("127.0.0.1", 0), H)' \
      'open(sys.argv[1], "w").write(str(s.server_port))' 's.serve_forever()'; } | python3 - "$port" &
  E2E_PIDS+=($!)
  for _ in $(seq 100); do [ -s "$port" ] && break; sleep 0.05; done
  URL=http://127.0.0.1:$(cat "$port")
  printf '{"access_token":"a","refresh_token":"r","expires_at":"2099-01-01T00:00:00Z"}' |
    secret-tool store --label=x service dovrel username "$(host_of "$URL")"
}

echo "-- a service answering 1e111"
fake_service <<'PY'
import http.server, json, sys
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        bodies = {"/v1/me": '{"id":"u1","handle":"eve","plan":{"name":"pro","credits":1e111,"rpm":60}}',
                  "/v1/me/usage": '{"plan":"pro","credits_used":-1e111,"credits_total":1e300,"rpm":1e19}',
                  "/v1/models": '[]'}
        body = bodies.get(self.path, '{}').encode()
        self.send_response(200); self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body))); self.end_headers(); self.wfile.write(body)
PY
DOVREL_API_URL=$URL capture whoami
[ "$status" -eq 1 ] || fail "whoami exited $status: $(cat "$err")"
has "number out of range" "$err"

echo "-- a service answering with a 2 MB header"
fake_service <<'PY'
import http.server, sys
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        self.send_response(200); self.send_header("X-Padding", "p" * 2_000_000)
        self.send_header("Content-Length", "2"); self.end_headers(); self.wfile.write(b"{}")
PY
DOVREL_API_URL=$URL capture whoami
[ "$status" -eq 1 ] || fail "whoami exited $status: $(cat "$err")"
has "✗ cannot reach Dovrel API: the answer's headers are too large" "$err"
grep -qF "out of memory" "$err" && fail "reads as out of memory: $(cat "$err")"

echo "-- settings that are not UTF-8"
mkdir -p "$HOME/.dovrel"
printf '\xCE\xCE\x88' >"$HOME/.dovrel/config.toml"
capture config
[ "$status" -eq 1 ] || fail "config exited $status"
has "✗ parse $HOME/.dovrel/config.toml: line 1, column 1: invalid UTF-8" "$err"

echo "-- time limits past a year"
printf '[network]\nconnect_timeout = 9300000000\n' >"$HOME/.dovrel/config.toml"
capture config
[ "$status" -eq 1 ] || fail "config exited $status"
has "✗ config: network.connect_timeout must be at most 31536000 (a year in seconds)" "$err"

echo "PASS"
