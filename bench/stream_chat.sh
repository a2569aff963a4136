#!/bin/sh
# CPU cost of a long answer on the real chat screen: the program runs in a
# private tmux server against the reference service, which streams the
# 20 KB and then the 200 KB corpus answer (bench/chat_stream prints them) in
# 60-byte pieces every 10 ms. Prints the chat process's CPU time (user +
# system) for each answer, per streamed piece, and their ratio (10x the
# text; linear cost keeps it near 10x).
# With DOVREL_BASELINE set to another build of the program (an earlier
# commit's), the same answers go through it too, in the same run and
# alternating with this build, so both face the same load: its figures are
# the baseline, and the last line compares the two.
# Usage: [DOVREL_BASELINE=path/to/dovrel] bench/stream_chat.sh
#        (scripts/bench sets DOVREL_BUILD_DIR)
set -eu
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi

. "$(dirname "$0")/../tests/e2e/lib/service.sh"
. "$(dirname "$0")/../tests/e2e/lib/tmux.sh"
. "$(dirname "$0")/../tests/e2e/lib/conversations.sh"
e2e_setup "$@"
tmux_setup stream-bench
CORPUS="$DOVREL_BUILD_DIR/bench/bench_chat_stream"
[ -x "$CORPUS" ] || fail "no $CORPUS (build the benchmarks first)"

start_devserver --pace-ms 10
describe_service
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
ticks=$(getconf CLK_TCK)
cpu() { awk -v t="$ticks" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$pid/stat"; }
saved_at_least() { [ "$(messages)" -ge "$1" ]; }

# One answer of $1 KB, the conversation then holding $2 messages: the CPU
# seconds the chat process spent on it.
answer_cpu() {
  "$CORPUS" --corpus $(($1 * 1024)) >"$E2E_TMP/answer.md"
  python3 -c 'import json,sys; print(json.dumps({"answer": open(sys.argv[1]).read(), "piece_bytes": 60}))' \
    "$E2E_TMP/answer.md" >"$E2E_TMP/knobs.json"
  knobs "$DEVSERVER_URL" "@$E2E_TMP/knobs.json"
  local before after
  before=$(cpu)
  type_line "corpus answer $1"
  poll 600 "the $1 KB answer did not end" saved_at_least "$2"
  after=$(cpu)
  awk -v a="$after" -v b="$before" 'BEGIN { printf "%.2f", a - b }'
}

# The 20 KB and 200 KB answers through the chat screen of program $1, in a
# fresh conversation; prints "cpu20 cpu200".
measure() {
  target=bench
  # The saved conversations of an earlier run go aside: the newest one counts.
  [ ! -d "$HOME/.dovrel/sessions" ] || mv "$HOME/.dovrel/sessions" "$(mktemp -d "$E2E_TMP/sessions.XXXX")"
  tm new-session -d -s "$target" -x 120 -y 40 "$1" --no-intro
  wait_visible "Ask anything" 60
  pid=$(pgrep -P "$(tm display -p -t "$target" '#{pane_pid}')" | head -n1 || true)  # the pane may run it directly
  [ -n "$pid" ] || pid=$(tm display -p -t "$target" '#{pane_pid}')
  local small large
  small=$(answer_cpu 20 2)
  large=$(answer_cpu 200 4)
  tm kill-session -t "$target"
  echo "$small $large"
}

# Pieces of 60 bytes in an answer of $1 KB.
pieces() { echo $((($1 * 1024 + 59) / 60)); }
report() { # label cpu20 cpu200
  awk -v n="$1" -v s="$2" -v l="$3" -v ps="$(pieces 20)" -v pl="$(pieces 200)" 'BEGIN {
    printf "  %-9s 20 KB cpu %5.2fs (%4.0f us/piece)   200 KB cpu %5.2fs (%4.0f us/piece)", n, s, s * 1e6 / ps, l, l * 1e6 / pl
    if (s > 0) printf "   ratio %.1fx", l / s
    printf "\n" }'
}

echo "chat screen, corpus answers in 60-byte pieces every 10 ms, 120x40 terminal, load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "${DOVREL_BASELINE:-}" ]; then
  [ -x "$DOVREL_BASELINE" ] || fail "no $DOVREL_BASELINE"
  read -r base_small base_large <<<"$(measure "$DOVREL_BASELINE")"
fi
read -r small large <<<"$(measure "$DOVREL")"
if [ -n "${DOVREL_BASELINE:-}" ]; then
  report baseline "$base_small" "$base_large"
fi
report "this" "$small" "$large"
if [ -n "${DOVREL_BASELINE:-}" ]; then
  awk -v b="$base_large" -v t="$large" 'BEGIN { if (b > 0) printf "  200 KB: %.2f of the baseline'"'"'s CPU\n", t / b }'
fi
