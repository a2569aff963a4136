#!/usr/bin/env bash
# `dovrel` without a task against the reference service: with output
# redirected it prints the boot summary and the welcome card and ends (0 when
# signed in, 1 with the cannot-reach message when health answers 500, 1 with
# the not-logged-in message and no sign-in when nothing is stored); on a
# terminal of 80 and 120 columns the summary and the card are centred and
# nothing wraps; at 60 columns too nothing wraps (the boot values are cut to
# fit, the card one column short of the edge).
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
e2e_setup "$@"

export BROWSER=/nonexistent/launcher

# --- signed in, output to a file ---------------------------------------------
start_devserver
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
capture
[ "$status" -eq 0 ] || fail "signed-in run exited $status: $(cat "$err")"
has "terminal-native ai engineering  ·  v0.3.1" "$out"
has "[ OK ] establishing secure uplink.......... $(host_of "$DEVSERVER_URL")" "$out"
has "[ OK ] authenticating operator............. @ada (PRO)" "$out"
has "[ OK ] loading neural cores................ deepseek-chat · deepseek-reasoner" "$out"
has "[ OK ] syncing skills...................... 0 loaded" "$out"
has "[SKIP] discord presence.................... standby" "$out"
has "D O V R E L" "$out"
has "@ada" "$out"
has "What are we building today?" "$out"
grep -q $'\x1b' "$out" && fail "escape sequence written to a file"
[ ! -s "$err" ] || fail "stderr not empty: $(cat "$err")"

# --- the service answers 500 on its health path ------------------------------
knobs "$DEVSERVER_URL" '{"health_status":500}'
capture
[ "$status" -eq 1 ] || fail "unhealthy run exited $status"
host=$(host_of "$DEVSERVER_URL")
has "[WARN] establishing secure uplink.......... $host · HTTP 500" "$out"
has "offline" "$out"
has "✗ cannot reach $host, check your connection or api_url in \`dovrel config\`" "$err"

# --- nothing stored, output not a terminal -----------------------------------
start_devserver
export DOVREL_API_URL=$DEVSERVER_URL
capture
[ "$status" -eq 1 ] || fail "signed-out run exited $status"
has "[WARN] authenticating operator............. guest · login required" "$out"
has "[SKIP] loading neural cores................ after login" "$out"
has "dovrel login" "$out"
has "✗ not logged in, run: dovrel login" "$err"
[ "$(service_stat device_starts)" -eq 0 ] || fail "a sign-in was started without a terminal"

# --- on a terminal: centred, nothing wraps -----------------------------------
start_devserver
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
tmux_setup home

for width in 60 80 120; do
  tm_new_session -d -s "w$width" -x "$width" -y 60 \
    "env LANG=C.UTF-8 '$DOVREL' --no-intro; echo HOME-EXIT=\$?; exec sleep 600"
  target=w$width
  wait_visible "/menu"
  tm capture-pane -p -t "w$width" >"$E2E_TMP/pane"
  tm capture-pane -pJ -t "w$width" >"$E2E_TMP/joined"
  python3 - "$width" "$E2E_TMP/pane" "$E2E_TMP/joined" <<'PY' || fail "layout at $width columns"
import sys

width = int(sys.argv[1])
lines = open(sys.argv[2], encoding="utf-8").read().split("\n")
joined = open(sys.argv[3], encoding="utf-8").read().split("\n")
errors = []
if len(lines) != len(joined):
    errors.append("a line wrapped")

def check(name, block):
    rows = [l.rstrip() for l in block if l.strip()]
    left = min(len(r) - len(r.lstrip(" ")) for r in rows)
    w = max(len(r) for r in rows) - left
    want = 2 if w >= width else (width - 1 - w) // 2
    if left != want or left + w > width - 1:
        errors.append(f"{name}: {w} columns at column {left}, want column {want}")

def index(text):
    return next(i for i, l in enumerate(lines) if text in l)

tag = index("terminal-native ai engineering")
first = index("establishing secure uplink")
if width >= 80:
    check("logo and tagline", lines[tag - 6 : tag + 1])
    check("boot lines", lines[first : first + 5])
    check("welcome card", lines[index("╭") : index("/menu") + 1])
elif not lines[first + 2].rstrip().endswith("…"):
    errors.append("the model list was not cut: " + lines[first + 2])
for l in lines:
    if len(l.rstrip()) > width - 1:
        errors.append(f"too wide: {l!r}")
for e in errors:
    print(f"{width} columns: {e}", file=sys.stderr)
if errors:
    print("\n".join(lines), file=sys.stderr)
sys.exit(1 if errors else 0)
PY
done
echo "home: ok"
