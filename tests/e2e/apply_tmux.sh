#!/usr/bin/env bash
# `dovrel --apply` and `dovrel --undo` against the reference service, whose
# answer knob serves the proposed changes: a diff over two files asked on the
# terminal and applied after y, refused after n with the files byte for byte
# unchanged, applied at once with --yes and in mode "auto-edit"; whole files,
# new and deleted files, a CRLF file and one without a final line break; every
# refusal with nothing written; --undo restoring bytes and modes, refusing
# after a file changed; and the refusal without a terminal, before anything
# is sent.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/project.sh"
e2e_setup "$@"
tmux_setup apply

start_devserver --pace-ms 0
URL=$DEVSERVER_URL
sign_in "$URL"
export DOVREL_API_URL=$URL
project=$E2E_TMP/project
mkdir -p "$project/src"
cd "$project"

chats() { service_stat chats; }
# Runs the program as capture does, but with no controlling terminal at all.
detached() { set +e; setsid -w "$DOVREL" "$@" </dev/null >"$out" 2>"$err"; status=$?; set -e; }
out=$E2E_TMP/out err=$E2E_TMP/err
fresh() {
  printf 'int a = 1;\nint b = 2;\n' >src/a.c
  printf 'x\ny\n' >src/b.c
  chmod 0640 src/b.c
}
two_files_diff() {
  cat <<'MD'
Here is the fix:

```diff
diff --git a/src/a.c b/src/a.c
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
}

fresh
mode ask
two_files_diff | answer

echo "-- ask: no terminal refuses before anything is sent"
before=$(chats)
detached --apply "fix it"
[ "$status" = 1 ] || fail "exit $status without a terminal, want 1"
has "✗ --apply in mode \"ask\" needs a terminal to ask on" "$err"
[ "$(chats)" = "$before" ] || fail "a request went out before the refusal"

echo "-- ask on the terminal: n writes nothing"
want=$(snapshot)
cat >"$E2E_TMP/ask.sh" <<SH
cd "$project"
"$DOVREL" --apply "fix it" </dev/null >"$E2E_TMP/tty.out" 2>"$E2E_TMP/tty.err"
echo "exit \$?" >"$E2E_TMP/tty.rc"
sleep 30
SH
target=ask
tm_new_session -d -s ask -x 100 -y 30 "bash $E2E_TMP/ask.sh"
wait_for "apply the changes to 2 files? [Y/n]" 20
tm send-keys -t ask n Enter
poll 20 "no exit status" test -s "$E2E_TMP/tty.rc"
grep -q "exit 1" "$E2E_TMP/tty.rc" || fail "declined apply: $(cat "$E2E_TMP/tty.rc")"
has "✗ nothing applied" "$E2E_TMP/tty.err"
has "src/a.c  +1 -1" "$E2E_TMP/tty.err"
has "+int b = 3;" "$E2E_TMP/tty.err"
[ "$(snapshot)" = "$want" ] || fail "files changed after n"
tm kill-session -t ask

echo "-- ask on the terminal: y applies both files"
rm -f "$E2E_TMP/tty.rc"
tm_new_session -d -s ask -x 100 -y 30 "bash $E2E_TMP/ask.sh"
wait_for "apply the changes to 2 files? [Y/n]" 20
tm send-keys -t ask y Enter
poll 20 "no exit status" test -s "$E2E_TMP/tty.rc"
grep -q "exit 0" "$E2E_TMP/tty.rc" || fail "apply after y: $(cat "$E2E_TMP/tty.err")"
printf 'int a = 1;\nint b = 3;\n' | cmp -s - src/a.c || fail "src/a.c: $(cat src/a.c)"
printf 'x\ny\nz\n' | cmp -s - src/b.c || fail "src/b.c: $(cat src/b.c)"
[ "$(stat -c %a src/b.c)" = 640 ] || fail "src/b.c lost its mode"
tm kill-session -t ask

echo "-- --undo restores bytes and modes, then has nothing left"
capture --undo
[ "$status" = 0 ] || fail "undo: $(cat "$err")"
has "✓ reverted 2 files: src/a.c, src/b.c" "$out"
[ "$(snapshot)" = "$want" ] || fail "undo did not restore the files exactly"
capture --undo
[ "$status" = 1 ] || fail "second undo exit $status"
has "✗ nothing to undo" "$err"

echo "-- --yes applies in mode ask without a terminal; undo refuses after a change"
detached --apply --yes "fix it"
[ "$status" = 0 ] || fail "--yes: $(cat "$err")"
has "✓ applied to 2 files: src/a.c, src/b.c" "$err"
printf 'edited\n' >>src/a.c
capture --undo
[ "$status" = 1 ] || fail "undo after a change exit $status"
has "✗ changed since the apply: src/a.c (nothing reverted)" "$err"
printf 'x\ny\nz\n' | cmp -s - src/b.c || fail "undo reverted src/b.c although it refused"

echo "-- auto-edit applies at once: whole file, new file, deleted file, CRLF, no final line break"
fresh
mode auto-edit
printf 'one\r\ntwo\r\n' >win.txt
printf 'keep\nlast' >tail.txt
printf 'bye\n' >old.txt
cat <<'MD' | answer
```txt win.txt
ONE
two
```

**tail.txt**
```
keep
LAST
```

```diff
--- /dev/null
+++ b/docs/new.md
@@ -0,0 +1 @@
+# New
--- a/old.txt
+++ /dev/null
@@ -1 +0,0 @@
-bye
```
MD
want=$(snapshot)
capture --apply "do it" </dev/null
[ "$status" = 0 ] || fail "auto-edit: $(cat "$err")"
has "docs/new.md  new file  +1 -0" "$err"
has "old.txt  deleted file  +0 -1" "$err"
printf 'ONE\r\ntwo\r\n' | cmp -s - win.txt || fail "win.txt: $(od -c win.txt | head)"
printf 'keep\nLAST' | cmp -s - tail.txt || fail "tail.txt: $(od -c tail.txt | head)"
[ "$(cat docs/new.md)" = "# New" ] || fail "docs/new.md missing"
[ ! -e old.txt ] || fail "old.txt still there"
capture --undo
[ "$status" = 0 ] || fail "undo: $(cat "$err")"
[ ! -e docs ] || fail "the folder made for docs/new.md is still there"
[ "$(snapshot)" = "$want" ] || fail "undo of the whole-file set was not exact"

echo "-- refusals write nothing"
mkdir -p "$E2E_TMP/outside"
printf 'secret\n' >"$E2E_TMP/outside/s.txt"
ln -sfn "$E2E_TMP/outside" out
printf 'a\0b\n' >bin.dat
refuse() { # diff-body expected-error
  printf '```diff\n--- a/src/a.c\n+++ b/src/a.c\n@@ -1 +1 @@\n-int a = 1;\n+int a = 9;\n%s```\n' "$1" | answer
  local want
  want=$(snapshot)
  capture --apply "do it" </dev/null
  [ "$status" = 1 ] || fail "exit $status for: $2"
  has "✗ $2" "$err"
  [ "$(snapshot)" = "$want" ] || fail "files changed although refused: $2"
  [ "$(cat "$E2E_TMP/outside/s.txt")" = secret ] || fail "outside file changed: $2"
}
refuse $'--- a/../outside/s.txt\n+++ b/../outside/s.txt\n@@ -1 +1 @@\n-secret\n+x\n' \
  "../outside/s.txt: outside the project folder"
refuse $'--- a/out/s.txt\n+++ b/out/s.txt\n@@ -1 +1 @@\n-secret\n+x\n' "out/s.txt: outside the project folder"
refuse $'--- a/src/b.c\n+++ b/src/b.c\n@@ -1 +1 @@\n-nothing like it\n+x\n' \
  "src/b.c: hunk 1 does not match near line 1"
refuse $'--- a/bin.dat\n+++ b/bin.dat\n@@ -1 +1 @@\n-a\n+b\n' "bin.dat: not UTF-8 text"

echo "-- an answer without changes"
printf 'Just prose.\n\n```bash\nls\n```\n' | answer
capture --apply "do it" </dev/null
[ "$status" = 1 ] || fail "exit $status without changes"
has "✗ no change to apply in the last answer" "$err"
echo "ok"
