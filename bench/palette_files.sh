#!/bin/sh
# How long the "@" palette takes to appear in a project folder that is one
# flat folder of 1,000, 10,000 and 100,000 files: the program runs in a
# private tmux server, "@" is typed on an empty input, and the time runs
# until the palette's last line is on the screen. The program walks the
# project folder ahead of the first "@" once it has drawn its first frame,
# so "@" is typed twice over: at once (as soon as the input box is on the
# screen, polled without a pause) and after a pause ($PAUSE s, a user
# starting to type). The folders are left alone for 2.5 s before the first
# start: a folder changed within the last 2 s is walked again on "@". Also
# the time from starting the program to its input box on the screen. Best
# of three, in milliseconds of wall time, tmux's own polling included (a
# few ms).
# With DOVREL_BASELINE set to another build of the program, the same folders
# go through it too, in the same run, and the last column compares the two.
# Usage: [DOVREL_BASELINE=path/to/dovrel] [PAUSE=1] [SIZES="1000 10000 100000"]
#        [ROUNDS=3] bench/palette_files.sh
#        (scripts/bench sets DOVREL_BUILD_DIR)
set -eu
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
ROUNDS=${ROUNDS:-3}
PAUSE=${PAUSE:-1}

. "$(dirname "$0")/../tests/e2e/lib/service.sh"
. "$(dirname "$0")/../tests/e2e/lib/tmux.sh"
e2e_setup "$@"
tmux_setup palette-bench

start_devserver --pace-ms 0
describe_service
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
# A session that outlives every measured one, so that the server (started
# here, with the environment above) never exits between two of them.
tm_new_session -d -s keep "sleep 3600"

# A flat folder of $1 empty files, created in shuffled name order.
flat_folder() {
  local dir="$E2E_TMP/flat$1"
  mkdir -p "$dir"
  python3 -c '
import os, random, sys
names = ["file%06d.txt" % i for i in range(int(sys.argv[2]))]
random.Random(1).shuffle(names)
for name in names:
    open(os.path.join(sys.argv[1], name), "w").close()' "$dir" "$1"
  echo "$dir"
}

now_ns() { date +%s%N; }

# Starts program $1 in folder $2; when $3 is "start", prints the
# milliseconds until its input box is on the screen, else sleeps $3 seconds
# once it is there and prints the milliseconds from typing "@" to the
# palette on the screen.
palette_ms() {
  target=palette
  local launched start end
  launched=$(now_ns)
  tm_new_session -d -s "$target" -x 120 -y 40 -c "$2" "$1" --no-intro
  until screen_has "Ask anything"; do
    [ $(($(now_ns) - launched)) -lt 60000000000 ] || die "no input box after 60 s"
  done
  end=$(now_ns)
  if [ "$3" = start ]; then
    tm kill-session -t "$target"
    echo $(((end - launched) / 1000000))
    return
  fi
  [ "$3" = 0 ] || sleep "$3"
  start=$(now_ns)
  tm send-keys -t "$target" -l "@"
  until screen_has "tab complete"; do
    [ $(($(now_ns) - start)) -lt 30000000000 ] || die "no palette after 30 s"
  done
  end=$(now_ns)
  tm kill-session -t "$target"
  echo $(((end - start) / 1000000))
}

best_of() { # program folder pause|start
  local best="" ms
  for _ in $(seq "$ROUNDS"); do
    ms=$(palette_ms "$1" "$2" "$3")
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

# One line: what $1 measures in folder $2 of $3 files for this build and the baseline.
compare() { # label folder files pause|start
  local this base
  this=$(best_of "$DOVREL" "$2" "$4")
  if [ -n "${DOVREL_BASELINE:-}" ]; then
    base=$(best_of "$DOVREL_BASELINE" "$2" "$4")
    awk -v l="$1" -v n="$3" -v b="$base" -v t="$this" 'BEGIN {
      printf "  %6d files, %-22s baseline %5d ms   this %5d ms   %.1fx faster\n", n, l, b, t, (t > 0 ? b / t : 0) }'
  else
    printf '  %6d files, %-22s %5d ms\n' "$3" "$1" "$this"
  fi
}

if [ -n "${DOVREL_BASELINE:-}" ]; then [ -x "$DOVREL_BASELINE" ] || fail "no $DOVREL_BASELINE"; fi
echo "\"@\" palette in one flat folder, 120x40 terminal, best of $ROUNDS, load $(cut -d' ' -f1-3 /proc/loadavg)"
for files in ${SIZES:-1000 10000 100000}; do
  dir=$(flat_folder "$files")
  sleep 2.5
  compare "start to input box:" "$dir" "$files" start
  compare "\"@\" at once:" "$dir" "$files" 0
  compare "\"@\" after $PAUSE s:" "$dir" "$files" "$PAUSE"
  rm -rf "$dir"
done
