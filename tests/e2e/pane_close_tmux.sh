#!/usr/bin/env bash
# Closing the pane that runs the chat screen ends the program: the terminal
# is gone, nothing is left running. Prints how long the end took.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
e2e_setup "$@"
tmux_setup paneclose
export BROWSER=/nonexistent/launcher
start_devserver --pace-ms 0
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL

for state in idle streaming; do
  target=$state
  tm_new_session -d -s "$target" -x 100 -y 30 "exec '$DOVREL' --no-intro"
  wait_visible "Ask anything"
  pid=$(tm display-message -p -t "$target" '#{pane_pid}')
  if [ "$state" = streaming ]; then
    knobs "$DEVSERVER_URL" '{"pieces":400,"pace_ms":50}'
    type_line "a long answer"
    wait_visible "◆"
  fi
  start=$(now_ms)
  tm kill-pane -t "$target"
  # Ended: gone, or a zombie waiting for tmux to collect it.
  running() { [ -r "/proc/$pid/stat" ] && [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != Z ]; }
  for _ in $(seq 1000); do running || break; sleep 0.005; done
  running && fail "still running several seconds after its pane closed ($state)"
  echo "   ended $(($(now_ms) - start)) ms after the pane closed ($state)"
  curl -s -X DELETE "$DEVSERVER_URL/_dev/knobs" >/dev/null
done
# Where the hang-up signal does not reach it (started under nohup, or a
# terminal that only closes its side), the gone terminal reads as its end:
# an error it cannot print, and exit status 1, not an abort.
tm_new_session -d -s nohup -x 100 -y 30 \
  "sh -c 'trap \"\" HUP; \"$DOVREL\" --no-intro; echo \$? > \"$E2E_TMP/status\"'"
target=nohup
wait_visible "Ask anything"
tm kill-pane -t nohup
for _ in $(seq 1000); do [ -s "$E2E_TMP/status" ] && break; sleep 0.005; done
[ "$(cat "$E2E_TMP/status" 2>/dev/null)" = 1 ] || fail "ended with status $(cat "$E2E_TMP/status" 2>/dev/null) once its terminal was gone"
echo "PASS"
