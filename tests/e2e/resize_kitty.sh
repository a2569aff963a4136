#!/usr/bin/env bash
# The checks of resize_reflow.sh in kitty itself, on a virtual display of
# its own (Xvfb): a real terminal that re-flows lines. Without kitty or Xvfb
# installed (scripts/install-deps installs them) it says so and passes.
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
RESIZE_TERMINALS=kitty exec bash "$(dirname "$0")/resize_reflow.sh" "$@"
