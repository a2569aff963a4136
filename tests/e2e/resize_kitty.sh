#!/usr/bin/env bash
# The checks of resize_reflow.sh in kitty itself, on a virtual display of
# its own (Xvfb): a real terminal that re-flows lines. Without kitty or Xvfb
# installed (scripts/install-deps installs them) it says so and passes.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"
# Debian's interpreter, which python3-pyte installs into.
PY=/usr/bin/python3
"$PY" -c 'import pyte' 2>/dev/null || fail "python3-pyte is missing (scripts/install-deps)"

start_devserver --pace-ms 5
sign_in "$DEVSERVER_URL"
# The background is not asked for: a terminal slowed by a virtual display
# may answer after the wait, and what is tested here is the resizes.
mkdir -p "$HOME/.dovrel"
printf 'background = "dark"\n' >>"$HOME/.dovrel/config.toml"
export DOVREL_API_URL=$DEVSERVER_URL DOVREL="$DOVREL" TERM=xterm-256color
# A real terminal on a virtual display answers slowly on a loaded machine:
# asked for, not part of every run.
if [ -z "${DOVREL_KITTY_TESTS:-}" ]; then
  echo "resize_kitty: set DOVREL_KITTY_TESTS=1 to run it in kitty"
  exit 0
fi
if ! command -v kitty >/dev/null || ! command -v Xvfb >/dev/null; then
  echo "resize_kitty: kitty or Xvfb not installed, nothing run"
  exit 0
fi
RESIZE_TERMINALS=kitty "$PY" "$(dirname "$0")/resize_reflow.py"
