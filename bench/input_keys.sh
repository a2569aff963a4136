#!/bin/sh
# CPU cost of typing into one long line of the chat screen's input, and of
# a 100 KB single-line paste. The program runs in a private tmux server
# against the reference service; a line of 300, 3,000 and 30,000 characters
# (1x, 10x, 100x) is pasted with pastes kept as text (no chips), then keys
# are typed at its end (200, 50 and 10: an older build takes seconds per key
# on the longest) and the chat process's CPU time (all threads, from
# /proc/PID/task/*/schedstat) is divided by the keys. Then, with the
# settings' defaults, a 100 KB line is pasted: the CPU it took and the wall
# time until the screen shows it.
# With DOVREL_BASELINE set to another build of the program (an earlier
# commit's), the same is measured on it in the same run: its figures are the
# baseline. An older build cuts a paste at its character limit.
# Usage: [DOVREL_BASELINE=path/to/dovrel] bench/input_keys.sh
set -eu
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi

. "$(dirname "$0")/../tests/e2e/lib/service.sh"
. "$(dirname "$0")/../tests/e2e/lib/tmux.sh"
e2e_setup "$@"
tmux_setup input-bench

start_devserver
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL

cpu_ns() { cat /proc/"$pid"/task/*/schedstat | awk '{ s += $1 } END { printf "%d", s }'; }
now_ns() { date +%s%N; }

# Starts program $1 in a fresh session with config lines $2; sets pid.
launch() {
  mkdir -p "$HOME/.dovrel"
  printf '%b' "$2" >"$HOME/.dovrel/config.toml"
  target=bench
  tm new-session -d -s "$target" -x 200 -y 50 "$1" --no-intro
  wait_visible "Ask anything" 60
  pid=$(pgrep -P "$(tm display -p -t "$target" '#{pane_pid}')" | head -n1 || true)
  [ -n "$pid" ] || pid=$(tm display -p -t "$target" '#{pane_pid}')
}

paste_text() { # text — as one bracketed paste
  printf '%s' "$1" >"$E2E_TMP/paste.txt"
  tm load-buffer -b bench "$E2E_TMP/paste.txt"
  tm paste-buffer -p -d -b bench -t "$target"
}

# Waits up to $1 seconds for the screen to show $2, in 5 ms steps (finer
# than poll); false when it did not.
shows_within() {
  local i
  for i in $(seq 1 $(($1 * 200))); do
    screen_has "$2" && return 0
    sleep 0.005
  done
  return 1
}

# Microseconds of CPU per key typed at the end of a line of $1 characters,
# $2 keys; "n/a" when the screen did not keep up within 10 minutes.
per_key() {
  paste_text "$(head -c "$1" /dev/zero | tr '\0' 'x')P"
  shows_within 600 "xP" || { echo n/a; return; }
  local before after
  before=$(cpu_ns)
  tm send-keys -t "$target" -l "$(head -c "$(($2 - 1))" /dev/zero | tr '\0' 'y')Q"
  shows_within 600 "yQ" || { echo n/a; return; }
  after=$(cpu_ns)
  tm send-keys -t "$target" C-c
  wait_visible "Ask anything" 60
  awk -v a="$after" -v b="$before" -v k="$2" 'BEGIN { printf "%.1f", (a - b) / k / 1000 }'
}

# The paste is on screen: its text (an older build) or its chip.
paste_shown() { screen_has "zzzzzzzzzzzzzzzzzzzz" || screen_has "[pasted text #1"; }

# "cpu_ms wall_ms" of a 100 KB single-line paste, until the screen shows it.
big_paste() {
  local line before start after end
  line=$(head -c 102400 /dev/zero | tr '\0' 'z')
  before=$(cpu_ns)
  start=$(now_ns)
  paste_text "$line"
  local i=0
  until paste_shown; do  # finer than poll's 50 ms
    i=$((i + 1))
    [ "$i" -lt 120000 ] || { echo "n/a n/a"; return; }
    sleep 0.005
  done
  end=$(now_ns)
  after=$(cpu_ns)
  awk -v a="$after" -v b="$before" -v s="$start" -v e="$end" 'BEGIN { printf "%.1f %.0f", (a - b) / 1e6, (e - s) / 1e6 }'
}

measure() { # program — prints "k1 k10 k100 paste_cpu paste_wall"
  launch "$1" 'paste_chip_lines = 0\npaste_chip_chars = 0\n'
  local a b c
  a=$(per_key 300 200)
  b=$(per_key 3000 50)
  c=$(per_key 30000 10)
  tm kill-session -t "$target"
  launch "$1" ''
  local p
  p=$(big_paste)
  tm kill-session -t "$target"
  echo "$a $b $c $p"
}

report() { # label k1 k10 k100 paste_cpu paste_wall
  printf '  %-9s per key: %9s us at 300  %9s us at 3,000  %9s us at 30,000   100 KB paste: %7s ms cpu, shown after %5s ms\n' "$@"
}

echo "chat screen input, one line, keys typed at its end, 200x50 terminal, reference service $DEVSERVER_URL, load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "${DOVREL_BASELINE:-}" ]; then
  [ -x "$DOVREL_BASELINE" ] || fail "no $DOVREL_BASELINE"
  read -r b1 b10 b100 bp bw <<<"$(measure "$DOVREL_BASELINE")"
  report baseline "$b1" "$b10" "$b100" "$bp" "$bw"
fi
read -r t1 t10 t100 tp tw <<<"$(measure "$DOVREL")"
report this "$t1" "$t10" "$t100" "$tp" "$tw"
awk -v a="$t1" -v c="$t100" 'BEGIN { if (a > 0) printf "  this build: 100x the line costs %.1fx per key\n", c / a }'
if [ -n "${DOVREL_BASELINE:-}" ]; then
  awk -v b="$b100" -v t="$t100" 'BEGIN { if (t > 0) printf "  at 30,000 characters a key costs %.0fx less than the baseline'"'"'s\n", b / t }'
fi
