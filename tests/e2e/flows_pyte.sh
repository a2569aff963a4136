#!/usr/bin/env bash
# The chat screen around the user's other windows and tools, in a pty
# terminal (pyte) against the reference service: focus reports switched on
# and off, the word when a slow answer ends while the window is elsewhere,
# the context gauge and a request too long for it, the clipboard sequence
# wrapped for tmux, and /copy into a file. The checks live in flows_pyte.py.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"
need_pyte

start_devserver --pace-ms 0
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL DOVREL="$DOVREL" TERM=xterm-256color E2E_TMP
"$PY" "$(dirname "$0")/flows_pyte.py"
