#!/usr/bin/env bash
# The "@" palette lists the project files as they are when "@" is typed,
# though the screen walks the project folder ahead of it: files created,
# deleted and renamed after the screen started, in a sub-folder or at the
# top of the project, and in a folder that /cd made the project folder,
# are listed as they are then.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
e2e_setup "$@"
tmux_setup palette

start_devserver --pace-ms 0
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL

project=$E2E_TMP/project
other=$E2E_TMP/other
mkdir -p "$project/sub" "$other"
touch "$project/a.txt" "$project/b.txt" "$project/c.txt" "$project/sub/d.txt" "$project/sub/e.txt" "$other/x.txt"
# Folders changed a moment ago are walked again on "@" in any case: let
# them settle, so that what is tested is the walk done ahead being checked.
sleep 2.2

# Starts the screen in the project folder, and waits for it to have walked
# the folder ahead (a few files: well within the pause).
start() {
  target=$1
  tm_new_session -d -s "$target" -x 100 -y 30 -c "$project" "$DOVREL" --no-intro
  wait_visible "Ask anything"
  sleep 0.5
}
entry_shown() { visible | grep -qE -- "@${1//./\\.}( |\$)"; }
# Types "@" and checks the palette: every name of $1 listed, none of $2.
palette_lists() { # "listed…" "absent…"
  tm send-keys -t "$target" -l "@"
  wait_visible "tab complete"
  local name
  for name in $1; do entry_shown "$name" || die "@$name is not listed"; done
  for name in $2; do ! entry_shown "$name" || die "@$name is listed"; done
  tm send-keys -t "$target" Escape
  wait_gone "tab complete"
}

# --- changes in a sub-folder only: the top of the project is as it was ------
start sub
touch "$project/sub/f.txt"
rm "$project/sub/d.txt"
mv "$project/sub/e.txt" "$project/sub/ee.txt"
palette_lists "a.txt b.txt c.txt sub/ee.txt sub/f.txt" "sub/d.txt sub/e.txt"
tm kill-session -t sub

# --- changes at the top of the project ---------------------------------------
start top
touch "$project/new.txt"
rm "$project/b.txt"
mv "$project/c.txt" "$project/cc.txt"
palette_lists "a.txt cc.txt new.txt sub/ee.txt sub/f.txt" "b.txt c.txt"

# --- /cd walks the new folder ahead; a change there after it shows too ------
tm send-keys -t "$target" -l "/cd $other"
tm send-keys -t "$target" Enter
wait_visible "✓ project folder"
sleep 0.5
touch "$other/y.txt"
palette_lists "x.txt y.txt" "a.txt"
tm kill-session -t top
echo "ok"
