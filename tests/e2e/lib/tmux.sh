# Shared helpers of the end-to-end scripts that drive a program in a private
# tmux server. Source it after lib/service.sh once $E2E_TMP exists
# (e2e_setup or e2e_scratch), then:
#
#   tmux_setup NAME        # a server of this script's own, stopped at exit
#   target=SESSION         # the session the pane helpers below read
#
# Panes started through "$E2E_LIB/report_exit.sh" print how their program
# ended: exit status, and whether the terminal settings were restored.

E2E_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
target=""

tmux_setup() {
  command -v tmux >/dev/null || fail "tmux is not installed (scripts/install-deps)"
  export TMUX_TMPDIR=$E2E_TMP
  unset TMUX
  E2E_TMUX_SOCKET="dovrel-$1-$$"
  trap 'tm kill-server 2>/dev/null || true; e2e_cleanup' EXIT
}

tm() { tmux -L "$E2E_TMUX_SOCKET" -f /dev/null "$@"; }
# A script that ends its last session and starts the next can meet the
# server on its way out ("server exited unexpectedly" on a busy machine):
# the new session is asked for again then.
tm_new_session() {
  local i
  for i in 1 2 3; do
    tm new-session "$@" && return 0
    sleep 0.2
  done
  return 1
}

visible() { tm capture-pane -p -t "$target"; }              # the visible rows
everything() { tm capture-pane -p -S -1000 -t "$target"; }  # scroll-back too

# Fails after showing the pane, scroll-back included.
die() {
  echo "--- pane $target (with scroll-back):" >&2
  tm capture-pane -p -S -300 -t "$target" >&2 || true
  fail "$*"
}

# Runs the command every 50 ms until it succeeds; dies with the message
# after the given seconds (generous: the machine may be busy).
poll() { # seconds message command...
  local seconds=$1 message=$2 i
  shift 2
  for i in $(seq 1 $((seconds * 20))); do
    "$@" && return 0
    sleep 0.05
  done
  die "$message"
}
pane_has() { everything | grep -qF -- "$1"; }
screen_has() { visible | grep -qF -- "$1"; }
screen_lacks() { ! screen_has "$1"; }

wait_for() { # text [seconds] — in the pane, scroll-back included
  poll "${2:-30}" "timed out waiting for: $1" pane_has "$1"
}
wait_visible() { # text [seconds] — on the visible rows only
  poll "${2:-30}" "timed out waiting on screen for: $1" screen_has "$1"
}
wait_gone() { # text [seconds]
  poll "${2:-30}" "still on screen: $1" screen_lacks "$1"
}

count() { grep -cF -- "$2" <<<"$1" || true; }  # lines of text $1 holding $2
type_line() {
  tm send-keys -t "$target" -l "$1"
  tm send-keys -t "$target" Enter
}
