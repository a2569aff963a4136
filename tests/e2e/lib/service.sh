# Shared helpers of the end-to-end scripts: the build's programs, the
# reference service and a credential store. Source it, then call e2e_setup
# first:
#
#   . "$(dirname "$0")/lib/service.sh"
#   e2e_setup "$@"          # re-runs the script inside scripts/with-keyring
#
# A script that brings its own keyring, or needs none, calls e2e_scratch
# instead. Everything runs against 127.0.0.1 and a private keyring and HOME.

set -euo pipefail

E2E_SRC=${DOVREL_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)}
E2E_BUILD=${DOVREL_BUILD_DIR:-$E2E_SRC/build}
DOVREL=$E2E_BUILD/dovrel
DEVSERVER=$E2E_BUILD/dovrel-devserver
E2E_PIDS=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -n "${E2E_TMP:-}" ] && rm -rf "$E2E_TMP"
}

# A scratch folder, $E2E_TMP, and the clean-up at exit.
e2e_scratch() {
  E2E_TMP=$(mktemp -d)
  trap e2e_cleanup EXIT
}

# Re-executes the calling script beside a private keyring (once), then
# prepares a scratch folder and the clean-up.
e2e_setup() {
  if [ -z "${DOVREL_KEYRING:-}" ]; then
    exec "$E2E_SRC/scripts/with-keyring" bash "$0" "$@"
  fi
  for tool in secret-tool curl python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps)"
  done
  [ -x "$DOVREL" ] || fail "no $DOVREL (build first)"
  [ -x "$DEVSERVER" ] || fail "no $DEVSERVER (build first)"
  e2e_scratch
  unset DOVREL_API_URL NO_COLOR
  export DOVREL_NO_ANIM=1
}

# The Python drivers' interpreter with pyte: Debian's, which python3-pyte
# installs into; sets PY.
need_pyte() {
  PY=/usr/bin/python3
  "$PY" -c 'import pyte' 2>/dev/null || fail "python3-pyte is missing (scripts/install-deps)"
}

# Starts a reference service with the given flags; sets DEVSERVER_URL and
# DEVSERVER_PID (the URL is the first line the service prints).
start_devserver() {
  local out="$E2E_TMP/devserver.$RANDOM.out"
  "$DEVSERVER" "$@" >"$out" 2>"$out.err" &
  DEVSERVER_PID=$!
  E2E_PIDS+=("$DEVSERVER_PID")
  local i
  for i in $(seq 100); do
    DEVSERVER_URL=$(head -n1 "$out" 2>/dev/null || true)
    [ -n "$DEVSERVER_URL" ] && return 0
    kill -0 "$DEVSERVER_PID" 2>/dev/null || break
    sleep 0.05
  done
  cat "$out.err" >&2
  fail "reference service did not start"
}

# One line naming the service the figures that follow were measured
# against, for benchmarks (a figure means little without it).
describe_service() {
  echo "service: reference service $DEVSERVER at $DEVSERVER_URL"
}

# Changes the running service's knobs: knobs URL '{"chat_fault":"drop"}'.
knobs() {
  curl -sf -X POST "$1/_dev/knobs" -H 'Content-Type: application/json' -d "$2" >/dev/null
}

# The value of a top-level member of the JSON on stdin.
json_get() {
  python3 -c 'import json,sys; v=json.load(sys.stdin)[sys.argv[1]]; print(v if isinstance(v,str) else json.dumps(v))' "$1"
}

# The same for a member whose value is a plain string or number (tokens,
# codes, counters): no interpreter start-up, which a busy machine feels.
json_field() {
  sed -n "s/.*\"$1\":\"\\{0,1\\}\\([^\",}]*\\).*/\\1/p"
}

# The running service's counter $1 (device_starts, token_polls, ...).
service_stat() {
  curl -sf "$DEVSERVER_URL/_dev/stats" | json_field "$1"
}

# Signs in at URL through the verification page (as a person would) and
# stores the token pair in the keyring entry of that host, the way the
# program keeps it.
sign_in() {
  local url=$1 start device user pair
  start=$(curl -sf -X POST "$url/v1/auth/device")
  device=$(json_field device_code <<<"$start")
  user=$(json_field user_code <<<"$start")
  curl -sf "$url/device" --data-urlencode "code=$user" -d action=approve >/dev/null
  pair=$(curl -sf -X POST "$url/v1/auth/token" -d "{\"device_code\":\"$device\"}")
  printf '%s' "$pair" | secret-tool store --label="Dovrel sign-in" service dovrel username "$(host_of "$url")"
}

# host:port of a URL.
host_of() {
  local rest=${1#*://}
  echo "${rest%%/*}"
}

# Milliseconds since the epoch.
now_ms() {
  echo $(($(date +%s%N) / 1000000))
}

# Runs the program with the given arguments: its exit status in $status,
# its standard output and error in the files $out and $err.
capture() {
  out=$E2E_TMP/out err=$E2E_TMP/err
  set +e
  "$DOVREL" "$@" >"$out" 2>"$err"
  status=$?
  set -e
}

# Fails unless file $2 holds the text $1.
has() {
  grep -qF -- "$1" "$2" || fail "expected '$1' in $2: $(cat "$2")"
}
