#!/bin/sh
# CPU cost of a long answer on the real chat screen: the program runs in a
# private tmux server against the reference service, which streams the
# 20 KB and then the 200 KB corpus answer (bench/chat_stream prints them) in
# 60-byte pieces every 10 ms. Prints the chat process's CPU time (user +
# system) for each answer, and their ratio (10x the text; linear cost keeps
# it near 10x).
# Usage: bench/stream_chat.sh   (scripts/bench sets DOVREL_BUILD_DIR)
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
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
target=bench
tm new-session -d -s bench -x 120 -y 40 "$DOVREL" --no-intro
wait_visible "Ask anything" 60
pid=$(pgrep -P "$(tm display -p -t bench '#{pane_pid}')" | head -n1 || true)  # the pane may run it directly
[ -n "$pid" ] || pid=$(tm display -p -t bench '#{pane_pid}')
ticks=$(getconf CLK_TCK)
cpu() { awk -v t="$ticks" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$pid/stat"; }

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
saved_at_least() { [ "$(messages)" -ge "$1" ]; }

small=$(answer_cpu 20 2)
large=$(answer_cpu 200 4)
echo "chat screen, corpus answers in 60-byte pieces every 10 ms, 120x40 terminal"
echo "  20 KB answer   cpu ${small}s"
echo "  200 KB answer  cpu ${large}s"
awk -v s="$small" -v l="$large" 'BEGIN { if (s > 0) printf "  ratio          %.1fx for 10x the text\n", l / s }'
