#!/bin/sh
# Cost of a long saved conversation, at 100 / 1,000 / 10,000 turns (one
# user request and one answer of about 1.3 KB together per turn; files of
# about 0.13 / 1.3 / 13 MB), against the reference service:
# - the chat screen resumed on it (`dovrel -r ID`): its peak resident
#   memory once one more turn has been answered and saved, beside the file's
#   size and beside the same screen on a fresh conversation; what it holds
#   while the answer is awaited (the request sent); and the CPU time from
#   the enter key to the service holding the whole request (the service
#   holds the answer back meanwhile, so nothing else runs);
# - `dovrel -c "task"`: CPU time (user + system) and peak memory of the
#   whole run, beside curl posting the very same request body to the same
#   service (the floor: the bytes of the history read and sent once).
# With DOVREL_BASELINE set to another build of the program, every figure is
# taken of it too, in the same run, against the same service.
# Usage: [DOVREL_BASELINE=path/to/dovrel] [SIZES="100 1000 10000"] bench/long_conversation.sh
#        (scripts/bench sets DOVREL_BUILD_DIR)
set -eu
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
SIZES=${SIZES:-100 1000 10000}
ROUNDS=${ROUNDS:-3}

. "$(dirname "$0")/../tests/e2e/lib/service.sh"
. "$(dirname "$0")/../tests/e2e/lib/tmux.sh"
e2e_setup "$@"
tmux_setup long-conversation

# Every model takes the whole conversation (the chat screen would rightly
# refuse to send 10,000 turns to a model of 128k tokens), and the credits
# last for all of them.
start_devserver --pace-ms 0 --context-window 100000000 --credits-used -1000000000
describe_service
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
token=$(secret-tool lookup service dovrel username "$(host_of "$DEVSERVER_URL")" | json_field access_token)
folder=$HOME/.dovrel/sessions
id=20240101-120000

# A conversation of $1 turns as the program saves it, in $2.
generate() {
  python3 - "$1" "$2" "$id" <<'EOF'
import json, sys
turns, path, ident = int(sys.argv[1]), sys.argv[2], sys.argv[3]
messages = []
for i in range(turns):
    messages.append({"role": "user", "content": f"Question {i}: why does the cache in `client.cpp` miss on "
                     f"key \"{i * 7}\"? Voilà, naïve café ✓ 日本語.\n\nPlease explain."})
    messages.append({"role": "assistant", "content": (
        f"## Answer {i}\n\nThe key is hashed *before* it is normalised. The fix:\n\n```cpp\n"
        "std::string Key(std::string_view s) {\n  std::string k(s);\n"
        "  std::ranges::transform(k, k.begin(), ::tolower);\n  return k;\n}\n```\n\n"
        "- Normalise the key.\n- Then hash it: `std::hash<std::string>{}(k)`.\n- Look it up \t and \"quote\" it.\n\n"
        "Ça marche ✓ 🚀\n" + "The explanation goes on for a while, as real answers do. " * 10)})
session = {"id": ident, "title": "Question 0: why does the cache in `client.cpp` miss on key \"0\"? Voilà,…",
           "model": "deepseek-chat", "cwd": "/home/ada/project", "updated": "2024-01-01T12:00:00Z",
           "messages": messages}
with open(path, "w") as f:
    f.write(json.dumps(session, ensure_ascii=False, separators=(",", ":")))
EOF
}

# The conversation file back as generated and alone, the folder as if
# untouched for an hour (so the index of saved conversations is trusted)
# and the index current, as for a user whose last save is not the last
# second's.
restore() {
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$E2E_TMP/conversation.json" "$folder/$id.json"
  touch -d '1 hour ago' "$folder"
  "$1" --sessions >/dev/null 2>&1 || true
}

# Messages in the newest saved conversation (0 when none).
messages_saved() {
  python3 - "$folder" <<'EOF'
import glob, json, os, sys
files = glob.glob(os.path.join(sys.argv[1], "*.json"))
print(len(json.load(open(max(files, key=os.path.getmtime)))["messages"]) if files else 0)
EOF
}
saved_at_least() { [ "$(messages_saved)" -ge "$1" ]; }

# CPU seconds of every thread of process $1 so far, to the nanosecond (the
# process's CPU clock: /proc/PID/stat counts in ticks of 10 ms).
cpu_of_pid() { python3 -c 'import sys, time; print("%.6f" % time.clock_gettime((~int(sys.argv[1]) << 3) | 2))' "$1"; }
peak_of_pid() { awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
resident_of_pid() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
chats() { service_stat chats; }
chats_above() { [ "$(chats)" -gt "$1" ]; }

# The program of the pane: the pane may run it directly or under a shell.
pane_pid() {
  local shell
  shell=$(tm display -p -t "$target" '#{pane_pid}')
  pgrep -P "$shell" | head -n1 || echo "$shell"
}

# The chat screen of program $1 (on the saved conversation when $2 is
# "resume"): one turn; prints "cpu_ms peak_mib waiting_mib", the CPU from
# the enter key to the service holding the request, the peak memory after
# the save, and the memory held while the answer is awaited.
screen_turn() {
  target=bench
  restore "$1"
  local args=(--no-intro) want=2
  if [ "$2" = resume ]; then
    args=(-r "$id" --no-intro)
    want=$(($(messages_saved) + 2))
  else
    rm -rf "$folder"  # a fresh conversation on a screen of its own
  fi
  tm new-session -d -s "$target" -x 120 -y 40 "$1" "${args[@]}"
  wait_visible "Ask anything" 120
  [ "$2" != resume ] || wait_for "resumed" 60
  local pid before_chats cpu0 cpu1
  pid=$(pane_pid)
  # The answer waits until the figure is taken: only the request is counted.
  knobs "$DEVSERVER_URL" '{"chat_fault":"hang","fault_after":0,"hang_ms":5000,"fault_times":1}'
  before_chats=$(chats)
  cpu0=$(cpu_of_pid "$pid")
  type_line "one more question"
  poll 120 "the request did not arrive" chats_above "$before_chats"
  cpu1=$(cpu_of_pid "$pid")
  sleep 0.5  # the answer's headers are in, its first piece held back
  local waiting
  waiting=$(resident_of_pid "$pid")
  poll 120 "the turn was not saved" saved_at_least "$want"
  local peak
  peak=$(peak_of_pid "$pid")
  tm kill-session -t "$target"
  awk -v a="$cpu1" -v b="$cpu0" -v p="$peak" -v w="$waiting" 'BEGIN { printf "%.1f %s %s\n", (a - b) * 1000, p, w }'
}

# "cpu_ms peak_mib" of one command (stdout dropped).
run_cost() {
  local TIMEFORMAT='%U %S' t
  t=$( { time /usr/bin/time -f '%M' -o "$E2E_TMP/rss" "$@" >/dev/null 2>"$E2E_TMP/err"; } 2>&1 ) ||
    fail "$* failed: $(cat "$E2E_TMP/err")"
  awk -v r="$(cat "$E2E_TMP/rss")" '{ printf "%.1f %.1f\n", ($1 + $2) * 1000, r / 1024 }' <<<"$t"
}
best() { sort -n | head -n1; }

# `dovrel -c` of program $1, best of $ROUNDS; prints "cpu_ms peak_mib".
continue_cost() {
  local round
  : >"$E2E_TMP/c"
  for round in $(seq "$ROUNDS"); do
    restore "$1"
    run_cost "$1" -c "one more question" >>"$E2E_TMP/c"
  done
  best <"$E2E_TMP/c"
}

# curl posting the body the program sent last, best of $ROUNDS.
curl_cost() {
  curl -sf "$DEVSERVER_URL/_dev/stats" | python3 -c '
import json, sys
body = json.load(sys.stdin)["last_chat"]
sys.stdout.write(json.dumps(body, ensure_ascii=False, separators=(",", ":")))' >"$E2E_TMP/body.json"
  local round
  : >"$E2E_TMP/k"
  for round in $(seq "$ROUNDS"); do
    run_cost curl -sfN "$DEVSERVER_URL/v1/chat/completions" -H "Authorization: Bearer $token" \
      -H 'Content-Type: application/json' --data-binary "@$E2E_TMP/body.json" >>"$E2E_TMP/k"
  done
  best <"$E2E_TMP/k"
}

# All figures of program $1 at the current size, labelled $2.
measure() {
  local label=$2 empty resumed cont kurl
  read -r _ empty _ <<<"$(screen_turn "$1" fresh)"
  resumed=$(screen_turn "$1" resume)
  cont=$(continue_cost "$1")
  kurl=$(curl_cost)
  read -r turn_cpu peak waiting <<<"$resumed"
  read -r c_cpu c_peak <<<"$cont"
  read -r k_cpu k_peak <<<"$kurl"
  awk -v l="$label" -v size="$size_mib" -v e="$empty" -v p="$peak" -v w="$waiting" -v t="$turn_cpu" \
    -v c="$c_cpu" -v cp="$c_peak" -v k="$k_cpu" -v kp="$k_peak" 'BEGIN {
    over = p - e; if (over < 0) over = 0
    printf "  %-8s screen peak %6.1f MiB (%5.1f over a fresh screen = %4.1fx the file), %6.1f MiB awaiting the answer", l, p, over, over / size, w
    printf "  next turn %7.1f ms cpu", t
    printf "  | -c %6.1f ms cpu %6.1f MiB, curl %5.1f ms %5.1f MiB: %4.1fx curl\n", c, cp, k, kp, (k > 0 ? c / k : 0)
  }'
}

echo "long conversations, load $(cut -d' ' -f1-3 /proc/loadavg); cpu = user + system; -c and curl best of $ROUNDS"
for turns in $SIZES; do
  generate "$turns" "$E2E_TMP/conversation.json"
  size_mib=$(awk -v b="$(stat -c %s "$E2E_TMP/conversation.json")" 'BEGIN { printf "%.3f", b / 1048576 }')
  echo "$turns turns, file $(awk -v m="$size_mib" 'BEGIN { printf "%.2f", m }') MiB"
  if [ -n "${DOVREL_BASELINE:-}" ]; then
    [ -x "$DOVREL_BASELINE" ] || fail "no $DOVREL_BASELINE"
    measure "$DOVREL_BASELINE" baseline
  fi
  measure "$DOVREL" this
done
