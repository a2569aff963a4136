#!/usr/bin/env bash
# /apply, /undo and /run on the chat screen in a private tmux server against
# the reference service, whose answer knob serves the proposed changes: the
# diff over two files previewed in the scroll-back and applied after y, the
# same refused after n with the files byte for byte unchanged, /undo after a
# restart (through /sessions) restoring bytes and modes, mode "auto-edit"
# applying at once; /run confirmed, stopped by esc with its whole process
# group, its output going along with the next request as a 📎 block.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/project.sh"
e2e_setup "$@"
tmux_setup changes
export BROWSER=/nonexistent/launcher

start_devserver --pace-ms 0
URL=$DEVSERVER_URL
sign_in "$URL"
export DOVREL_API_URL=$URL
project=$E2E_TMP/project
mkdir -p "$project/src"
cd "$project"
printf 'int a = 1;\nint b = 2;\n' >src/a.c
printf 'x\r\ny\r\n' >src/b.c
chmod 0640 src/b.c

start() { # session
  target=$1
  tm_new_session -d -s "$1" -x 110 -y 32 -c "$project" "sh $E2E_LIB/report_exit.sh CHAT $DOVREL --no-intro"
  wait_visible "Ask anything" 30
}
quit() {
  tm send-keys -t "$target" C-c
  tm send-keys -t "$target" C-c
  wait_for "CHAT-EXIT status=0" 20
  tm kill-session -t "$target"
}
# Waits until the pane holds $1 answer footers (model, time, credits).
wait_answers() { poll 30 "answer $1 did not end" sh -c "[ \$(tmux -L $E2E_TMUX_SOCKET capture-pane -p -S -1000 -t $target | grep -cE -- '◆ deepseek-chat  [0-9.]+s  ·') -ge $1 ]"; }
last_request() { curl -s "$URL/_dev/stats" | python3 -c 'import json,sys; print(json.load(sys.stdin)["last_chat"]["messages"][-1]["content"])'; }

cat <<'MD' | answer
Both files:

```diff
--- a/src/a.c
+++ b/src/a.c
@@ -1,2 +1,2 @@
 int a = 1;
-int b = 2;
+int b = 3;
--- a/src/b.c
+++ b/src/b.c
@@ -2 +2,2 @@
 y
+z
```
MD

echo "-- ask: preview, then n writes nothing"
mode ask
want=$(snapshot)
start one
type_line "fix both files"
wait_answers 1
type_line "/apply"
wait_for "src/a.c  +1 -1"
wait_for "src/b.c  +1 -0"
wait_for "+int b = 3;"
wait_visible "apply the changes to 2 files? y/enter apply · n/esc nothing is written"
tm send-keys -t one n
wait_visible "nothing written"
[ "$(snapshot)" = "$want" ] || die "files changed after n"

echo "-- ask: y applies both, CRLF kept"
type_line "/apply"
wait_visible "apply the changes to 2 files?"
tm send-keys -t one y
wait_visible "✓ applied to 2 files: src/a.c, src/b.c"
printf 'int a = 1;\nint b = 3;\n' | cmp -s - src/a.c || die "src/a.c: $(cat src/a.c)"
printf 'x\r\ny\r\nz\r\n' | cmp -s - src/b.c || die "src/b.c: $(od -c src/b.c)"
[ "$(stat -c %a src/b.c)" = 640 ] || die "src/b.c lost its mode"
quit

echo "-- /undo after a restart, through /sessions"
start two
type_line "/sessions"
wait_visible "fix both files"
tm send-keys -t two Enter
sleep 0.5
type_line "/undo"
wait_visible "✓ reverted 2 files: src/a.c, src/b.c"
[ "$(snapshot)" = "$want" ] || die "undo did not restore the files exactly"
quit

echo "-- auto-edit applies at once"
mode auto-edit
start three
type_line "fix both files"
wait_answers 1
type_line "/apply"
wait_visible "✓ applied to 2 files: src/a.c, src/b.c"
grep -q "int b = 3;" src/a.c || die "auto-edit did not apply"
type_line "/undo"
wait_visible "✓ reverted 2 files"

echo "-- /run: confirmed, stopped by esc with its group, output in the next request"
printf '```bash\necho started; sleep 60 & echo $! > %s/bg.pid; wait\n```\n' "$E2E_TMP" | answer
type_line "start the server"
wait_answers 2
type_line "/run"
wait_visible "run it? y/enter run · n/esc no"
tm send-keys -t three y
wait_visible "esc stops it"
# The pid file is written after the echo: the output has come by then.
poll 20 "the command did not start" test -s "$E2E_TMP/bg.pid"
tm send-keys -t three Escape
wait_for "stopped (exit" 20
bg=$(cat "$E2E_TMP/bg.pid")
poll 5 "the background sleep $bg outlived the stop" sh -c "! kill -0 $bg 2>/dev/null"
knobs "$URL" '{"answer":"Seen."}'
type_line "what happened?"
wait_for "📎 output of echo started; sleep 60"
wait_answers 3
# Read once: grep -q leaving a pipe early would fail the pipeline under pipefail.
sent=$(last_request)
grep -qF -- "--- file: output of echo started; sleep 60 & echo" <<<"$sent" || die "no output block: $(head -5 <<<"$sent")"
grep -qx "started" <<<"$sent" || die "output missing from the request"
quit
echo "ok"
