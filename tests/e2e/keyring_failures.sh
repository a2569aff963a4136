#!/usr/bin/env bash
# A credential store that cannot be used is not "not logged in": every way
# the keyring can fail is named (locked with a sign-in stored, no session
# bus, a bus socket that is not there, a bus without the Secret Service, a
# peer that is no D-Bus at all), `login` refuses a locked keyring before the
# device sign-in starts, and only a sign-in that is really absent asks for
# `dovrel login`.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"
export BROWSER=/nonexistent/launcher

start_devserver --pace-ms 0 --auto-approve
export DOVREL_API_URL=$DEVSERVER_URL
cd "$E2E_TMP"
not_logged_in="✗ not logged in, run: dovrel login"

expect_keyring_error() { # what, expected text, then env assignments for the run
  local what=$1 want=$2
  shift 2
  set +e
  env "$@" "$DOVREL" hello </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err"
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "$what: exit $status"
  grep -qF -- "$not_logged_in" "$E2E_TMP/err" && fail "$what reads as not logged in: $(cat "$E2E_TMP/err")"
  grep -qF -- "✗ read keyring: $want" "$E2E_TMP/err" || fail "$what: $(cat "$E2E_TMP/err")"
}

echo "-- nothing stored: not logged in"
capture hello </dev/null
[ "$status" -eq 1 ] || fail "exit $status"
has "$not_logged_in" "$err"

echo "-- no session bus, a missing bus socket"
expect_keyring_error "no session bus" "no D-Bus session bus" -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$E2E_TMP/none"
expect_keyring_error "missing bus socket" "connect to the D-Bus session bus at $E2E_TMP/gone" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/gone"

echo "-- a bus on which no Secret Service runs (the daemon is not there)"
cat >"$E2E_TMP/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$E2E_TMP/empty-bus</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$E2E_TMP/bus.conf" --nofork --nopidfile 2>/dev/null &
E2E_PIDS+=($!)
for _ in $(seq 100); do [ -S "$E2E_TMP/empty-bus" ] && break; sleep 0.05; done
expect_keyring_error "no Secret Service on the bus" "secret service: " DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/empty-bus"

echo "-- a peer that does not speak D-Bus"
python3 - "$E2E_TMP/junk-bus" <<'PY' &
import os, socket, sys
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(4)
while True:
    c, _ = s.accept()
    try:
        c.recv(4096); c.sendall(b"\x00garbage " * 900 + b"\r\n"); c.recv(4096)
    except OSError:
        pass
    c.close()
PY
E2E_PIDS+=($!)
for _ in $(seq 100); do [ -S "$E2E_TMP/junk-bus" ] && break; sleep 0.05; done
expect_keyring_error "junk on the bus" "" DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/junk-bus"
echo "   $(tr -d "\n" <"$E2E_TMP/err")"
[ "$(wc -c <"$E2E_TMP/err")" -lt 600 ] || fail "the peer's junk is echoed whole: $(wc -c <"$E2E_TMP/err") bytes"

echo "-- a locked keyring with a sign-in stored names the lock"
sign_in "$DEVSERVER_URL"
capture hello </dev/null
[ "$status" -eq 0 ] || fail "signed-in run exited $status: $(cat "$err")"
dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
  org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
expect_keyring_error "locked keyring" "the keyring is locked"

echo "-- login checks the store before the device sign-in starts"
before=$(service_stat device_starts)
capture login </dev/null
[ "$status" -eq 1 ] || fail "login on a locked keyring exited $status"
has "✗ write keyring: the keyring is locked" "$err"
[ "$(service_stat device_starts)" = "$before" ] || fail "the device sign-in started anyway"

echo "PASS"
