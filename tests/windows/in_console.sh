#!/bin/bash
# Runs a command inside a pseudo-terminal, so that a Windows program under
# Wine gets a real console (console modes, control events, input records).
# Wine's console draws with escape sequences; they are stripped from the
# output. The exit code is the command's own.
#
#   tests/windows/in_console.sh PROGRAM [ARGS...]
set -o pipefail
command=$(printf '%q ' "$@")
script -qec "$command" /dev/null </dev/null |
  sed -u -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b\][^\x07]*\x07//g' -e 's/\r$//'
