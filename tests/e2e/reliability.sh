#!/bin/bash
# The program against bad input and a bad network, as a user meets them:
# a folder name and a task that are not UTF-8, a service that accepts and
# then says nothing, and a service whose certificate comes from a private
# authority that the user names through SSL_CERT_FILE and friends.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"

cd "$E2E_TMP"
# Every run is bounded, so a time-out that does not work fails here instead
# of hanging the suite.
run() {
  out=$E2E_TMP/out err=$E2E_TMP/err
  set +e
  timeout 60 "$DOVREL" "$@" >"$out" 2>"$err"
  status=$?
  set -e
  [ "$status" != 124 ] || fail "dovrel $* still ran after 60 s"
}
settings() { mkdir -p "$HOME/.dovrel" && printf '%s\n' "$@" >"$HOME/.dovrel/config.toml"; }

start_devserver --pace-ms 0
URL=$DEVSERVER_URL
export DOVREL_API_URL=$URL
sign_in "$URL"

echo "-- a folder whose name is not UTF-8"
mkdir -p "$E2E_TMP/caf"$'\xe9'
cd "$E2E_TMP/caf"$'\xe9'
run "fix the failing test"
cd "$E2E_TMP"
[ "$status" = 0 ] || fail "exit $status in a Latin-1 folder: $(cat "$err")"
[ -s "$out" ] || fail "no answer in a Latin-1 folder"
curl -s "$URL/_dev/stats" | json_get last_chat >"$E2E_TMP/last_chat.json"
python3 - "$E2E_TMP/last_chat.json" <<'PY' || fail "the folder name did not arrive with U+FFFD"
import json, sys
system = json.load(open(sys.argv[1]))["messages"][0]["content"]
assert "caf\ufffd" in system, system
PY

echo "-- a task that is not UTF-8"
run $'caf\xe9 question'
[ "$status" = 0 ] || fail "exit $status for a Latin-1 task: $(cat "$err")"
has "note: the task is not valid UTF-8" "$err"
curl -s "$URL/_dev/stats" | json_get last_chat | grep -q 'caf\\ufffd question' ||
  fail "the task did not arrive with U+FFFD"

echo "-- a service that accepts and goes silent"
knobs "$URL" '{"silent_ms":120000}'
settings "[network]" "request_timeout = 2" "idle_timeout = 3"
run whoami
[ "$status" = 1 ] || fail "whoami against a silent service: exit $status"
has "✗ cannot reach Dovrel API: operation timed out after" "$err"
run "task"
[ "$status" = 1 ] || fail "a task against a silent service: exit $status"
has "✗ cannot reach Dovrel API: nothing received for 3 s" "$err"

echo "-- an answer that stops half-way"
knobs "$URL" '{"silent_ms":0,"chat_fault":"hang","fault_after":2,"hang_ms":120000}'
run "task"
[ "$status" = 1 ] || fail "a stalled answer: exit $status"
has "✗ stream interrupted: nothing received for 3 s" "$err"
[ -s "$out" ] || fail "the pieces before the stall were not written"
knobs "$URL" '{"chat_fault":""}'
rm -f "$HOME/.dovrel/config.toml"
kill "$DEVSERVER_PID"
unset DOVREL_API_URL

echo "-- a service behind a private certificate authority"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Dovrel test CA" \
  -keyout ca.key -out ca.pem 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout srv.key -out srv.csr 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\n' >san.ext
openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
  -extfile san.ext -out srv.pem 2>/dev/null
start_devserver --pace-ms 0 --tls-cert srv.pem --tls-key srv.key
URL=$DEVSERVER_URL
case $URL in https://*) ;; *) fail "the service does not speak TLS: $URL" ;; esac
(export CURL_CA_BUNDLE=$E2E_TMP/ca.pem && sign_in "$URL")
export DOVREL_API_URL=$URL

unset SSL_CERT_FILE SSL_CERT_DIR CURL_CA_BUNDLE
run whoami
[ "$status" = 1 ] || fail "an untrusted certificate was accepted"
has "✗ cannot verify the certificate of Dovrel API: SSL certificate problem" "$err"

run  # the home flow's uplink check says what is wrong, too
[ "$status" = 1 ] || fail "home flow with an untrusted certificate: exit $status"
has "untrusted certificate" "$out"
has "✗ cannot verify the certificate of $(host_of "$URL"): name its authority with SSL_CERT_FILE" "$err"

SSL_CERT_FILE=$E2E_TMP/ca.pem run whoami
[ "$status" = 0 ] || fail "SSL_CERT_FILE: exit $status: $(cat "$err")"
has "ada" "$out"
CURL_CA_BUNDLE=$E2E_TMP/ca.pem run whoami
[ "$status" = 0 ] || fail "CURL_CA_BUNDLE: exit $status: $(cat "$err")"
mkdir certs && cp ca.pem certs/ && openssl rehash certs 2>/dev/null
SSL_CERT_DIR=$E2E_TMP/certs run whoami
[ "$status" = 0 ] || fail "SSL_CERT_DIR: exit $status: $(cat "$err")"
settings "[network]" "ca_file = \"$E2E_TMP/ca.pem\""
run "task"
[ "$status" = 0 ] || fail "ca_file: exit $status: $(cat "$err")"
[ -s "$out" ] || fail "no answer through TLS"

echo "ok"
