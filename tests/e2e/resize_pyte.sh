#!/usr/bin/env bash
# The chat screen in a terminal that does not re-flow lines on resize (pyte,
# as xterm does), driven through a pseudo-terminal against the reference
# service: zero bytes written while idle, every line of a finished answer
# still there exactly once after narrowing and widening, nothing of the live
# region left after exit. The checks live in resize_pyte.py.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"
need_pyte

start_devserver --pace-ms 5
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL DOVREL="$DOVREL" TERM=xterm-256color
"$PY" "$(dirname "$0")/resize_pyte.py"
