#!/usr/bin/env bash
# Plays the start-up screen of `dovrel` in a private tmux server against the
# local reference service, whose health check answers 503 so the home flow
# stops right after the summary (no sign-in, no chat screen):
#   - left alone, the animation runs on the alternate screen and ends by
#     itself; afterwards the scroll-back holds the static summary and nothing
#     of the animation;
#   - a key during the animation ends it long before its natural end, with
#     the same summary;
#   - ctrl+c ends the program quietly: exit status 0, no message, no summary.
# Every run checks that the terminal settings are restored.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
for exe in "$DOVREL" "$DEVSERVER"; do
  [ -x "$exe" ] || fail "missing $exe (build the dovrel and dovrel-devserver targets)"
done
e2e_scratch
tmux_setup intro
export HOME="$E2E_TMP/home"
mkdir -p "$HOME"
unset DOVREL_NO_ANIM NO_COLOR

start_devserver --port 0 --health-status 503
host=${DEVSERVER_URL#http://}

start() { # session
  target=$1
  tm_new_session -d -s "$target" -x 110 -y 36 -c "$E2E_TMP" "$E2E_SRC/scripts/with-keyring" \
    sh "$E2E_LIB/report_exit.sh" DOVREL env DOVREL_API_URL="$DEVSERVER_URL" "$DOVREL"
  wait_for "INITIALIZING DOVREL"
}
contains() { grep -qF -- "$2" <<<"$1"; }

summary_ok() { # pane text
  contains "$1" "[WARN] establishing secure uplink.......... $host · HTTP 503" || die "no uplink line"
  contains "$1" "[WARN] authenticating operator............. guest · login required" || die "no operator line"
  contains "$1" "[ OK ] syncing skills...................... 0 loaded" || die "no skills line"
  contains "$1" "INITIALIZING" && die "the animation stayed in the scroll-back"
  return 0
}

# 1. Left alone: animation, then the summary on the normal screen.
start play
wait_for "██████╗"  # the logo has landed
wait_for "DOVREL-EXIT"
out=$(everything)
contains "$out" "DOVREL-EXIT status=1 stty=same" || die "expected exit 1 with the terminal restored"
contains "$out" "cannot reach" || die "no error line after the summary"
summary_ok "$out"

# 2. A key skips: the intro ends at once (all steps have answered by now).
start skip
tm send-keys -t skip x
wait_for "DOVREL-EXIT" 3
out=$(everything)
contains "$out" "DOVREL-EXIT status=1 stty=same" || die "expected exit 1 with the terminal restored"
summary_ok "$out"

# 3. ctrl+c aborts quietly.
start abort
tm send-keys -t abort C-c
wait_for "DOVREL-EXIT"
out=$(everything)
contains "$out" "DOVREL-EXIT status=0 stty=same" || die "expected a quiet exit 0 with the terminal restored"
contains "$out" "establishing secure uplink" && die "a summary was printed after ctrl+c"
contains "$out" "aborted" && die "an error was printed after ctrl+c"

echo "intro e2e: 3 passed, 0 failed"
