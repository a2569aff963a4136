#!/usr/bin/env bash
# Plain mode (--plain, plain = true) in a pty terminal (pyte) against the
# reference service: the raw bytes the program writes hold no box drawing
# and no escape sequence but colours (none at all with NO_COLOR), turns
# are labelled you:/dovrel:, a picker is a numbered list chosen by number,
# and /status and F4 print the status line. The checks live in plain_pyte.py.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"
need_pyte

start_devserver --pace-ms 0
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL DOVREL="$DOVREL" E2E_TMP
"$PY" "$(dirname "$0")/plain_pyte.py"
