#!/bin/sh
# Runs a program in a tmux pane, then prints "LABEL-EXIT status=N
# stty=same|changed" (whether the program left the terminal settings as it
# found them) and keeps the pane open for the test to read.
#
#   sh lib/report_exit.sh LABEL PROGRAM [ARGS...]
label=$1
shift
before=$(stty -g)
"$@"
status=$?
after=$(stty -g)
if [ "$before" = "$after" ]; then s=same; else s=changed; fi
echo "$label-EXIT status=$status stty=$s"
exec sleep 600
