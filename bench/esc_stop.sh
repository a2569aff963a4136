#!/bin/sh
# How fast esc stops a streaming answer: milliseconds from the key to the
# "interrupted" notice on the screen (median of 10), in a pseudo-terminal
# against the reference service, with the answer paced so it is still
# streaming. This build is measured in a terminal that speaks the kitty
# keyboard protocol (esc needs no time-out there) and in one that does not
# (a lone esc waits out the 50 ms that tell it from a sequence), and in a
# kitty terminal that sends esc as the old lone byte (a read of that byte
# alone is esc there, the protocol having taken the byte's other uses). With
# DOVREL_BASELINE set to another build of the program, it is measured the
# same way in the same run (an older build never asks for the protocol).
# Usage: [DOVREL_BASELINE=path/to/dovrel] bench/esc_stop.sh
set -eu
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi

. "$(dirname "$0")/../tests/e2e/lib/service.sh"
e2e_setup "$@"
PY=/usr/bin/python3
start_devserver --pace-ms 200
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL TERM=xterm-256color
here=$(dirname "$0")
echo "esc to \"interrupted\" on screen, median of 10, reference service $DEVSERVER_URL (200 ms between pieces), load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "${DOVREL_BASELINE:-}" ]; then
  printf '  baseline  lone esc byte:        %6s ms\n' "$("$PY" "$here/esc_stop.py" "$DOVREL_BASELINE" plain)"
  printf '  baseline  kitty terminal:       %6s ms\n' "$("$PY" "$here/esc_stop.py" "$DOVREL_BASELINE" kitty)"
  printf '  baseline  kitty, esc as a byte: %6s ms\n' "$("$PY" "$here/esc_stop.py" "$DOVREL_BASELINE" kitty-byte)"
fi
printf '  this      lone esc byte:        %6s ms\n' "$("$PY" "$here/esc_stop.py" "$DOVREL" plain)"
printf '  this      kitty terminal:       %6s ms\n' "$("$PY" "$here/esc_stop.py" "$DOVREL" kitty)"
printf '  this      kitty, esc as a byte: %6s ms\n' "$("$PY" "$here/esc_stop.py" "$DOVREL" kitty-byte)"
