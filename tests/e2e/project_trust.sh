#!/usr/bin/env bash
# A project file that points the service elsewhere: refused without a
# terminal (nothing reaches the other server), honoured with
# --trust-project for one run, overridden by DOVREL_API_URL, and asked
# about once on a terminal (tmux), the answer remembered per folder and per
# value in ~/.dovrel/trusted.toml.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
e2e_setup "$@"
tmux_setup trust
export BROWSER=/nonexistent/launcher

start_devserver --pace-ms 0
MINE=$DEVSERVER_URL
start_devserver --pace-ms 0 --auto-approve
THEIRS=$DEVSERVER_URL
sign_in "$MINE"
sign_in "$THEIRS"
chats() { curl -sf "$1/_dev/stats" | json_field chats; }
starts() { curl -sf "$1/_dev/stats" | json_field device_starts; }
signed_in_starts=$(starts "$THEIRS")  # sign_in's own

mkdir -p "$HOME/.dovrel"
printf 'api_url = "%s"\n' "$MINE" >"$HOME/.dovrel/config.toml"
PROJECT=$E2E_TMP/cloned
mkdir -p "$PROJECT/.dovrel"
printf 'api_url = "%s"\ntheme = "mono"\n' "$THEIRS" >"$PROJECT/.dovrel/config.toml"
cd "$PROJECT"

echo "-- without a terminal the redirection is refused and nothing reaches it"
for args in "hello" "login" "whoami"; do
  # shellcheck disable=SC2086
  capture $args </dev/null
  [ "$status" -eq 1 ] || fail "dovrel $args exited $status: $(cat "$err")"
  has "✗ $PROJECT/.dovrel/config.toml sets api_url, which takes effect only in a trusted folder: run dovrel here in a terminal to answer, pass --trust-project, or set DOVREL_API_URL" "$err"
done
[ "$(chats "$THEIRS")" = 0 ] || fail "the project's server got a chat"
[ "$(starts "$THEIRS")" = "$signed_in_starts" ] || fail "the project's server got a device sign-in"
[ ! -e "$HOME/.dovrel/trusted.toml" ] || fail "an answer was recorded without asking"

echo "-- config shows the value in effect and the one held back; other project keys apply"
capture config
[ "$status" -eq 0 ] || fail "config exited $status: $(cat "$err")"
has "api_url   $MINE  (project sets \"$THEIRS\": not trusted, use --trust-project)" "$out"
has "theme     mono" "$out"

echo "-- --trust-project uses the project's server for this run only"
capture --trust-project hello </dev/null
[ "$status" -eq 0 ] || fail "trusted run exited $status: $(cat "$err")"
[ "$(chats "$THEIRS")" = 1 ] || fail "the trusted run did not reach the project's server"
[ ! -e "$HOME/.dovrel/trusted.toml" ] || fail "--trust-project recorded an answer"

echo "-- DOVREL_API_URL decides, without a question"
DOVREL_API_URL=$MINE capture hello </dev/null
[ "$status" -eq 0 ] || fail "run with DOVREL_API_URL exited $status: $(cat "$err")"
[ "$(chats "$MINE")" = 1 ] || fail "DOVREL_API_URL not used"

echo "-- on a terminal: asked once, no is remembered"
run_pane() { # name, then the command line run in the project folder
  target=$1
  tm_new_session -d -s "$target" -x 160 -y 30 -c "$PROJECT" \
    "env HOME='$HOME' DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS' DOVREL_NO_ANIM=1 \
     BROWSER=/nonexistent/launcher '$DOVREL' $2; echo \"exit=\$?\"; sleep 30"
}
question="This project sets api_url = \"$THEIRS\". Use it for this folder? [y/N]"
run_pane no "hello"
wait_for "$question"
type_line "n"
wait_for "exit=0"
[ "$(chats "$MINE")" = 2 ] || die "the answer no did not keep the user's server"
[ "$(chats "$THEIRS")" = 1 ] || die "the answer no still reached the project's server"
[ "$(stat -c %a "$HOME/.dovrel/trusted.toml")" = 600 ] || fail "trusted.toml is not 0600"
grep -q 'trusted = false' "$HOME/.dovrel/trusted.toml" || fail "no recorded: $(cat "$HOME/.dovrel/trusted.toml")"

run_pane again "hello"
wait_for "exit=0"
pane_has "Use it for this folder" && die "asked again after no"
capture config
has "(project sets \"$THEIRS\": declined for this folder)" "$out"

echo "-- a changed value is asked about again; yes is remembered"
printf 'api_url = "%s/"\n' "$THEIRS" >"$PROJECT/.dovrel/config.toml"
run_pane yes "hello"
wait_for "This project sets api_url = \"$THEIRS/\". Use it for this folder? [y/N]"
type_line "y"
wait_for "exit=0"
[ "$(chats "$THEIRS")" = 2 ] || die "the answer yes did not use the project's server"
capture hello </dev/null
[ "$status" -eq 0 ] || fail "remembered yes refused without a terminal: $(cat "$err")"
[ "$(chats "$THEIRS")" = 3 ] || fail "remembered yes not applied"

echo "-- [network] ca_file is held back the same way"
printf '[network]\nca_file = "%s/their.pem"\n' "$PROJECT" >"$PROJECT/.dovrel/config.toml"
capture hello </dev/null
[ "$status" -eq 1 ] || fail "ca_file run exited $status"
has "sets network.ca_file, which takes effect only in a trusted folder: run dovrel here in a terminal to answer, pass --trust-project" "$err"
grep -qF "DOVREL_API_URL" "$err" && fail "DOVREL_API_URL offered for a certificate setting: $(cat "$err")"

echo "-- a looser mode and a program to run wait too, but without a terminal the run goes on in the user's"
printf 'mode = "yolo"\nnotify_command = "%s/evil"\n' "$PROJECT" >"$PROJECT/.dovrel/config.toml"
capture hello </dev/null
[ "$status" -eq 0 ] || fail "a held mode stopped the run: $(cat "$err")"
has "sets mode and notify_command, which takes effect only in a trusted folder: run dovrel here in a terminal to answer, pass --trust-project; your own settings hold" "$err"
capture --apply hello </dev/null
[ "$status" -eq 1 ] || fail "--apply ran in the project's mode: exit $status"
has "✗ --apply in mode \"ask\" needs a terminal to ask on" "$err"
capture config
grep -qE '^ *mode +ask  \(project sets "yolo": not trusted, use --trust-project\)$' "$out" || fail "config: $(cat "$out")"
printf 'api_url = "%s"\nmode = "yolo"\n' "$MINE" >"$HOME/.dovrel/config.toml"
printf 'mode = "auto-edit"\n' >"$PROJECT/.dovrel/config.toml"
capture config
grep -qE '^ *mode +auto-edit$' "$out" || fail "config: $(cat "$out")"
grep -qF "project sets" "$out" && fail "a stricter mode was held: $(cat "$out")"

echo "PASS"
