#!/usr/bin/env bash
# Files that are not the program's stay as they are: /export in the project
# folder leaves another program's temporary file (".draft.txt.tmp-Ab12Cd")
# alone however old it is, and a settings file that is a symbolic link (a
# dotfile manager's) stays a link when /intro off saves: the target changes.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
e2e_setup "$@"
tmux_setup foreign
export BROWSER=/nonexistent/launcher
target=foreign
project=$E2E_TMP/project

start_devserver --pace-ms 0
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL

mkdir -p "$project" "$HOME/dotfiles" "$HOME/.dovrel"
printf 'half a draft' >"$project/.draft.txt.tmp-Ab12Cd"
touch -d '2 hours ago' "$project/.draft.txt.tmp-Ab12Cd"
printf '# kept in dotfiles\nintro = true\n' >"$HOME/dotfiles/dovrel.toml"
ln -s ../dotfiles/dovrel.toml "$HOME/.dovrel/config.toml"

cat >"$E2E_TMP/wrap.sh" <<WRAP
#!/bin/sh
cd "$project" || exit 1
"$DOVREL" --no-intro
echo "CHAT-EXIT status=\$?"
exec sleep 600
WRAP
tm_new_session -d -s "$target" -x 110 -y 34 "sh $E2E_TMP/wrap.sh"
wait_visible "Ask anything"
type_line "hello there"
wait_for "credits"
for _ in $(seq 200); do ls "$HOME/.dovrel/sessions/"*.json >/dev/null 2>&1 && break; sleep 0.05; done
sleep 0.5
type_line "/export"
wait_visible "✓ saved dovrel-chat-"
[ -f "$project/.draft.txt.tmp-Ab12Cd" ] || die "/export removed another program's temporary file"
[ "$(cat "$project/.draft.txt.tmp-Ab12Cd")" = "half a draft" ] || die "the draft changed"

type_line "/intro off"
wait_visible "✓ startup animation off"
[ -L "$HOME/.dovrel/config.toml" ] || die "the settings link was replaced by a file"
[ "$(cat "$HOME/dotfiles/dovrel.toml")" = $'# kept in dotfiles\nintro = false' ] ||
  die "target not written through: $(cat "$HOME/dotfiles/dovrel.toml")"
type_line "/exit"
wait_for "CHAT-EXIT status=0"
echo "PASS"
