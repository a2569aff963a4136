#!/bin/bash
# Runs a command inside a pseudo-terminal, so that a Windows program under
# Wine gets a real console (console modes, control events, input records).
# Wine's console draws with escape sequences (a blank is "erase, move right");
# they are turned back into plain text. The exit code is the command's own.
#
#   tests/windows/in_console.sh PROGRAM [ARGS...]
set -o pipefail
command=$(printf '%q ' "$@")
script -qec "$command" /dev/null </dev/null |
  perl -pe 'BEGIN { $| = 1 } s/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g;
            s/\e\][^\a]*\a//g; s/\r//g'
