#!/usr/bin/env bash
# Device sign-in and the account commands against the reference service:
# sign-in into a file (no waiting line, no erase sequences), whoami (the card
# alone) and logout, login while signed in (refused without a terminal unless
# --force; on a terminal the account is named and a yes is asked for), expiry
# with a zero lifetime, the first poll after a five-second interval, and
# ctrl+c while waiting (line erased, exit 130) in tmux.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
e2e_setup "$@"

# Never a real browser: the launcher cannot be started.
export BROWSER=/nonexistent/launcher

# --- sign-in with output to a file --------------------------------------------
start_devserver --auto-approve --device-interval 1
export DOVREL_API_URL=$DEVSERVER_URL
capture login
[ "$status" -eq 0 ] || fail "login exited $status: $(cat "$err")"
has "connect your terminal" "$out"
has "2. enter the code" "$out"
has "1. open  $DEVSERVER_URL/device" "$out"
has "✓ connected as @ada · PRO" "$out"
grep -q $'\r' "$out" && fail "carriage return written to a file"
grep -q $'\x1b' "$out" && fail "escape sequence written to a file"
grep -qF "waiting for approval" "$out" && fail "waiting line written to a file"
grep -qF "browser opened" "$out" && fail "claimed a browser that never started"
[ ! -s "$err" ] || fail "stderr not empty: $(cat "$err")"
[ "$(service_stat token_polls)" -eq 1 ] || fail "expected one poll"

# --- whoami, logout, and both without a sign-in ------------------------------
capture whoami
[ "$status" -eq 0 ] || fail "whoami exited $status: $(cat "$err")"
has "@ada" "$out"
has "PRO" "$out"
has "D O V R E L" "$out"
grep -qF "offline" "$out" && fail "whoami card shows offline"
[ "$(service_stat health_checks)" -eq 0 ] || fail "whoami probed the uplink"
grep -qF "What are we building today?" "$out" && fail "whoami printed the chat screen's question"
grep -qF "/menu" "$out" && fail "whoami printed the chat screen's key hints"
grep -qE '^ +$' "$out" && fail "whoami printed a line of blanks: $(cat -A "$out")"

# --- login while signed in, without a terminal: refused unless --force --------
starts=$(service_stat device_starts)
capture login
[ "$status" -eq 1 ] || fail "login while signed in, without a terminal, exited $status"
has "✗ already signed in as @ada, run: dovrel login --force to sign in again" "$err"
[ "$(service_stat device_starts)" -eq "$starts" ] || fail "a refused login started a device sign-in"
capture login --force
[ "$status" -eq 0 ] || fail "login --force exited $status: $(cat "$err")"
has "✓ connected as @ada · PRO" "$out"

capture logout
[ "$status" -eq 0 ] || fail "logout exited $status: $(cat "$err")"
[ "$(cat "$out"; echo .)" = $'\n  ✓ signed out\n\n.' ] || fail "logout printed: $(cat -A "$out")"
[ "$(service_stat logouts)" -eq 1 ] || fail "logout did not reach the service"

capture whoami
[ "$status" -eq 1 ] || fail "whoami without sign-in exited $status"
has "✗ not logged in, run: dovrel login" "$err"

capture logout
[ "$status" -eq 0 ] || fail "second logout exited $status"
has "✓ signed out" "$out"
[ "$(service_stat logouts)" -eq 1 ] || fail "logout without a sign-in sent a request"

# --- a code with no lifetime expires at the first tick, unpolled --------------
start_devserver --device-expires 0
export DOVREL_API_URL=$DEVSERVER_URL
capture login
[ "$status" -eq 1 ] || fail "expired login exited $status"
has "✗ login code expired, run dovrel login again" "$err"
[ "$(service_stat token_polls)" -eq 0 ] || fail "an expired code was polled"

# --- an interval of 5 s: the first poll comes 5 s after the code -------------
start_devserver --device-interval 5 --device-expires 7
export DOVREL_API_URL=$DEVSERVER_URL
"$DOVREL" login >"$out" 2>"$err" &
login_pid=$!
E2E_PIDS+=("$login_pid")
while [ "$(service_stat device_starts)" -eq 0 ]; do sleep 0.02; done
begin=$(now_ms)
set +e
wait "$login_pid"
status=$?
set -e
elapsed=$(($(now_ms) - begin))
[ "$status" -eq 1 ] || fail "login exited $status"
has "login code expired" "$err"
[ "$(service_stat token_polls)" -eq 1 ] || fail "expected exactly one poll, got $(service_stat token_polls)"
# Measured by the service itself, so a loaded machine cannot blur it.
first_poll=$(service_stat first_poll_after_ms)
[ "$first_poll" -ge 5000 ] || fail "polled ${first_poll} ms after the code, before the interval"
# `begin` was taken a little after the program's own start of the wait.
[ "$elapsed" -ge 6500 ] || fail "expired after ${elapsed} ms"

# --- ctrl+c while waiting, on a terminal -------------------------------------
start_devserver --device-interval 1
export DOVREL_API_URL=$DEVSERVER_URL
tmux_setup login
tm_new_session -d -s login -x 100 -y 30 \
  "env LANG=C.UTF-8 '$DOVREL' login; echo LOGIN-EXIT=\$?; exec sleep 600"
target=login
wait_for "waiting for approval"
everything | grep -qE "⠋|⠙|⠹|⠸|⠼|⠴|⠦|⠧|⠇|⠏" || die "no spinner"
everything | grep -qE "waiting for approval  (9|10):[0-5][0-9]" || die "no time left"
tm send-keys -t login C-c
wait_for "LOGIN-EXIT="
pane_has "LOGIN-EXIT=130" || die "ctrl+c did not exit 130"
pane_has "waiting for approval" && die "waiting line left on screen"
pane_has "✗" && die "an error was shown"
# --- login while signed in, on a terminal: names the account and asks -------
start_devserver --device-interval 1
sign_in "$DEVSERVER_URL"
starts=$(service_stat device_starts)  # the sign-in above started one
for answer in n y; do
  tm_new_session -d -s "again-$answer" -x 100 -y 30 \
    "env LANG=C.UTF-8 DOVREL_API_URL=$DEVSERVER_URL '$DOVREL' login; echo AGAIN-EXIT=\$?; exec sleep 600"
  target=again-$answer
  wait_for "sign in again and replace it? [y/N]"
  pane_has "already signed in as @ada" || die "the account signed in is not named"
  tm send-keys -t "$target" "$answer" Enter
  if [ "$answer" = n ]; then
    wait_for "AGAIN-EXIT="
    pane_has "AGAIN-EXIT=0" || die "a declined sign-in did not exit 0"
    pane_has "kept the sign-in of @ada" || die "no word that the sign-in was kept"
    [ "$(service_stat device_starts)" -eq "$starts" ] || die "a declined sign-in started a device sign-in"
  else
    wait_for "waiting for approval"
    [ "$(service_stat device_starts)" -eq $((starts + 1)) ] || die "yes did not start a device sign-in"
    tm send-keys -t "$target" C-c
    wait_for "AGAIN-EXIT=130"
  fi
done

# --- the code copied as shown (letter-spaced), or typed bare, is accepted ----
start_devserver --device-interval 1
for typed in spaced bare; do
  start=$(curl -sf -X POST "$DEVSERVER_URL/v1/auth/device")
  user=$(json_field user_code <<<"$start")
  case $typed in
    spaced) entered=$(sed 's/./& /g; s/ $//' <<<"$user") ;;   # "B C D F - G H J K"
    bare) entered=$(tr -d '-' <<<"$user" | tr 'A-Z' 'a-z') ;;  # "bcdfghjk"
  esac
  curl -sf "$DEVSERVER_URL/device" --data-urlencode "code=$entered" -d action=approve >/dev/null ||
    fail "the page refused the $typed code '$entered'"
  device=$(json_field device_code <<<"$start")
  curl -sf -X POST "$DEVSERVER_URL/v1/auth/token" -d "{\"device_code\":\"$device\"}" | grep -q access_token ||
    fail "the $typed code did not approve the sign-in"
done
curl -s -o /dev/null -w '%{http_code}' "$DEVSERVER_URL/device" --data-urlencode "code=BCDF-GHJ" -d action=approve |
  grep -q 404 || fail "a code one letter short was accepted"

echo "login: ok"
