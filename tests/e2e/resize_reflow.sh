#!/usr/bin/env bash
# The chat screen resized idle and mid-answer in terminals that cut lines
# and in terminals that re-flow them (the kitty and the VTE way), driven
# through a pseudo-terminal against the reference service: nothing of the
# live region left in the scroll-back, every line of the answer there
# exactly once, the region at the bottom. The checks live in resize_reflow.py.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"
need_pyte

start_devserver --pace-ms 5
sign_in "$DEVSERVER_URL"
# The background is not asked for: a terminal slowed by a virtual display
# may answer after the wait, and what is tested here is the resizes.
mkdir -p "$HOME/.dovrel"
printf 'background = "dark"\n' >>"$HOME/.dovrel/config.toml"
export DOVREL_API_URL=$DEVSERVER_URL DOVREL="$DOVREL" TERM=xterm-256color
# kitty itself runs in resize_kitty.sh.
RESIZE_TERMINALS=${RESIZE_TERMINALS:-cut top bottom} "$PY" "$(dirname "$0")/resize_reflow.py"
