#!/usr/bin/env bash
# The chat screen in a terminal that speaks the kitty keyboard protocol,
# driven through a pseudo-terminal against the reference service; the
# checks live in kitty_pyte.py.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"
need_pyte

start_devserver --pace-ms 5
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL DOVREL="$DOVREL" DEVSERVER_URL TERM=xterm-256color
"$PY" "$(dirname "$0")/kitty_pyte.py"
