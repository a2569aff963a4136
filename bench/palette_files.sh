#!/bin/sh
# How long the "@" palette takes to appear in a project folder that is one
# flat folder of 1,000, 10,000 and 100,000 files: the program runs in a
# private tmux server, "@" is typed on an empty input, and the time runs
# until the palette's last line is on the screen (the project files are
# listed on that first "@"). Best of three, in milliseconds of wall time,
# tmux's own polling included (a few ms).
# With DOVREL_BASELINE set to another build of the program, the same folders
# go through it too, in the same run, and the last column compares the two.
# Usage: [DOVREL_BASELINE=path/to/dovrel] bench/palette_files.sh
#        (scripts/bench sets DOVREL_BUILD_DIR)
set -eu
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
ROUNDS=${ROUNDS:-3}

. "$(dirname "$0")/../tests/e2e/lib/service.sh"
. "$(dirname "$0")/../tests/e2e/lib/tmux.sh"
e2e_setup "$@"
tmux_setup palette-bench

start_devserver --pace-ms 0
describe_service
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL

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

# Milliseconds from typing "@" in program $1, started in folder $2, to the
# palette on the screen.
palette_ms() {
  target=palette
  tm new-session -d -s "$target" -x 120 -y 40 -c "$2" "$1" --no-intro
  wait_visible "Ask anything" 60
  local start end
  start=$(now_ns)
  tm send-keys -t "$target" -l "@"
  until screen_has "tab complete"; do
    [ $(($(now_ns) - start)) -lt 30000000000 ] || die "no palette after 30 s"
  done
  end=$(now_ns)
  tm kill-session -t "$target"
  echo $(((end - start) / 1000000))
}

best_of() { # program folder
  local best="" ms
  for _ in $(seq "$ROUNDS"); do
    ms=$(palette_ms "$1" "$2")
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

echo "\"@\" palette in one flat folder, 120x40 terminal, best of $ROUNDS, load $(cut -d' ' -f1-3 /proc/loadavg)"
for files in 1000 10000 100000; do
  dir=$(flat_folder "$files")
  this=$(best_of "$DOVREL" "$dir")
  if [ -n "${DOVREL_BASELINE:-}" ]; then
    [ -x "$DOVREL_BASELINE" ] || fail "no $DOVREL_BASELINE"
    base=$(best_of "$DOVREL_BASELINE" "$dir")
    awk -v n="$files" -v b="$base" -v t="$this" 'BEGIN {
      printf "  %6d files: baseline %5d ms   this %5d ms   %.1fx faster\n", n, b, t, (t > 0 ? b / t : 0) }'
  else
    printf '  %6d files: %5d ms\n' "$files" "$this"
  fi
  rm -rf "$dir"
done
