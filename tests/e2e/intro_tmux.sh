#!/usr/bin/env bash
# Plays the start-up screen of `dovrel` in a private tmux server against the
# local reference service, whose health check answers 503 so the home flow
# stops right after the summary (no sign-in, no chat screen):
#   - left alone, the animation runs on the alternate screen and ends by
#     itself; afterwards the scroll-back holds the static summary and nothing
#     of the animation;
#   - a key during the animation ends it long before its natural end, with
#     the same summary;
#   - ctrl+c ends the program quietly: exit status 0, no message, no summary.
# Every run checks that the terminal settings are restored.
set -euo pipefail

build=${DOVREL_BUILD_DIR:-build}
source_dir=${DOVREL_SOURCE_DIR:-.}
bin="$build/dovrel"
dev="$build/dovrel-devserver"
for exe in "$bin" "$dev"; do
  [ -x "$exe" ] || { echo "missing $exe (build the dovrel and dovrel-devserver targets)"; exit 1; }
done
command -v tmux >/dev/null || { echo "tmux is not installed (scripts/install-deps)"; exit 1; }

work=$(mktemp -d)
export TMUX_TMPDIR="$work" HOME="$work/home"
mkdir -p "$HOME"
unset TMUX DOVREL_NO_ANIM NO_COLOR
sock="dovrel-intro-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
dev_pid=""
cleanup() {
  tm kill-server 2>/dev/null || true
  [ -n "$dev_pid" ] && kill "$dev_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$dev" --port 0 --health-status 503 >"$work/dev.out" 2>"$work/dev.err" &
dev_pid=$!
for _ in $(seq 1 200); do
  url=$(head -n1 "$work/dev.out" 2>/dev/null || true)
  [ -n "$url" ] && break
  sleep 0.05
done
[ -n "$url" ] || { echo "FAIL: the reference service did not start"; cat "$work/dev.err"; exit 1; }
host=${url#http://}

cat >"$work/wrap.sh" <<WRAP
#!/bin/sh
before=\$(stty -g)
DOVREL_API_URL="$url" "$bin"
status=\$?
after=\$(stty -g)
if [ "\$before" = "\$after" ]; then s=same; else s=changed; fi
echo "DOVREL-EXIT status=\$status stty=\$s"
exec sleep 600
WRAP
chmod +x "$work/wrap.sh"

target=""
fail() {
  echo "FAIL: $*"
  echo "--- pane $target (with scroll-back):"
  tm capture-pane -p -S -200 -t "$target" || true
  exit 1
}
visible() { tm capture-pane -p -t "$target"; }
everything() { tm capture-pane -p -S -1000 -t "$target"; }
wait_for() { # text [tenths of a second, default 300: the machine may be busy]
  for _ in $(seq 1 "${2:-300}"); do
    everything | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}
start() { # session
  target=$1
  tm new-session -d -s "$target" -x 110 -y 36 -c "$work" "$source_dir/scripts/with-keyring $work/wrap.sh"
  wait_for "INITIALIZING DOVREL"
}
has() { grep -qF -- "$2" <<<"$1"; }

summary_ok() { # pane text
  has "$1" "[WARN] establishing secure uplink.......... $host · HTTP 503" || fail "no uplink line"
  has "$1" "[WARN] authenticating operator............. guest · login required" || fail "no operator line"
  has "$1" "[ OK ] syncing skills...................... 0 loaded" || fail "no skills line"
  has "$1" "INITIALIZING" && fail "the animation stayed in the scroll-back"
  return 0
}

# 1. Left alone: animation, then the summary on the normal screen.
start play
wait_for "██████╗"  # the logo has landed
wait_for "DOVREL-EXIT"
out=$(everything)
has "$out" "DOVREL-EXIT status=1 stty=same" || fail "expected exit 1 with the terminal restored"
has "$out" "cannot reach" || fail "no error line after the summary"
summary_ok "$out"

# 2. A key skips: the intro ends at once (all steps have answered by now).
start skip
tm send-keys -t skip x
wait_for "DOVREL-EXIT" 30
out=$(everything)
has "$out" "DOVREL-EXIT status=1 stty=same" || fail "expected exit 1 with the terminal restored"
summary_ok "$out"

# 3. ctrl+c aborts quietly.
start abort
tm send-keys -t abort C-c
wait_for "DOVREL-EXIT"
out=$(everything)
has "$out" "DOVREL-EXIT status=0 stty=same" || fail "expected a quiet exit 0 with the terminal restored"
has "$out" "establishing secure uplink" && fail "a summary was printed after ctrl+c"
has "$out" "aborted" && fail "an error was printed after ctrl+c"

echo "intro e2e: 3 passed, 0 failed"
