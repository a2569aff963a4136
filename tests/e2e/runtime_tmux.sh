#!/usr/bin/env bash
# Drives dovrel-tuidemo in a private tmux server: typing (wide characters
# too) with the terminal's cursor in the box, printing above the live region,
# resizing (tmux re-flows lines), quitting with ctrl+c (the live region
# erased), the alternate screen, SIGTERM/SIGHUP, and crashes (SIGSEGV,
# abort, std::terminate). Each run happens inside a small
# wrapper that compares `stty -g` before and after and prints the exit
# status; the cursor must be visible again afterwards.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
demo=$E2E_BUILD/dovrel-tuidemo
[ -x "$demo" ] || fail "missing $demo (build the dovrel-tuidemo target)"
e2e_scratch
tmux_setup runtime
export HOME=$E2E_TMP

expect_count() { # text what want [grep flags]
  local got
  got=$(grep -c${4:-}F -- "$2" <<<"$1" || true)
  [ "$got" -eq "$3" ] || die "expected $3 line(s) with '$2', found $got"
}
start() { # session demo-args...
  local session=$1
  shift
  target=$session
  tm_new_session -d -s "$session" -x 80 -y 24 \
    "echo 'wrapper start'; exec sh '$E2E_LIB/report_exit.sh' DEMO '$demo' $*"
}
check_restored() { # status
  wait_for "DEMO-EXIT status=$1 stty=same"
  [ "$(tm display -p -t "$target" '#{cursor_flag}')" = 1 ] || die "cursor left hidden"
  [ "$(tm display -p -t "$target" '#{alternate_on}')" = 0 ] || die "alternate screen left on"
}

# --- inline: type, print above, resize, quit ---------------------------------
start inline
wait_for "size 80x24 · printed 0"
tm send-keys -t inline -l "hello world"
wait_for "❯ hello world"
tm send-keys -t inline Enter
wait_for "printed 1"
expect_count "$(everything)" "> hello world" 1 x
for i in $(seq 1 30); do type_line "line $i"; done
wait_for "printed 31"
all=$(everything)
for i in 1 15 30; do expect_count "$all" "> line $i" 1 x; done
expect_count "$all" "╭" 1
expect_count "$all" "tuidemo · size" 1
last_printed=$(grep -n -- '> line 30' <<<"$all" | cut -d: -f1)
header=$(grep -n -- 'tuidemo · size' <<<"$all" | cut -d: -f1)
[ "$last_printed" -lt "$header" ] || die "printed lines must stay above the live region"

tm send-keys -t inline -l "世界👍 é"
wait_for "❯ 世界👍 é"
# The terminal's own cursor stands right after the text, in the box.
cursor_after() { # text: the cursor is on the row holding it, right behind it
  local row col line
  row=$(tm display -p -t "$target" '#{cursor_y}')
  col=$(tm display -p -t "$target" '#{cursor_x}')
  line=$(visible | sed -n "$((row + 1))p")
  [ "$(tm display -p -t "$target" '#{cursor_flag}')" = 1 ] || return 1
  [[ "$line" == *"$1"* ]] || return 1
  local before=${line%%"$1"*}$1
  # Display width of what stands before the cursor.
  [ "$(printf '%s' "$before" | python3 -c 'import sys,unicodedata as u; print(sum(2 if u.east_asian_width(c) in "WF" else 0 if u.combining(c) else 1 for c in sys.stdin.read()))')" = "$col" ]
}
poll 10 "the cursor is not right after the typed text" cursor_after "❯ 世界👍 é"

before=$(everything | grep -F -- "> line")
tm resize-window -t inline -x 60 -y 20
wait_for "size 60x20"
# The re-flowed region is erased exactly: the printed lines are all there
# once, no debris of the 80-column box stays behind.
[ "$(everything | grep -F -- "> line")" = "$before" ] || die "printed lines changed on narrowing"
expect_count "$(everything)" "╭" 1
expect_count "$(everything)" "tuidemo · size" 1
screen=$(visible)
expect_count "$screen" "╭" 1
expect_count "$screen" "tuidemo · size" 1
border=$(grep -F "╭" <<<"$screen")
[ "$(printf '%s' "$border" | wc -m)" -eq 58 ] || die "box not redrawn for 60 columns: $border"
tm resize-window -t inline -x 100 -y 30
wait_for "size 100x30"
screen=$(visible)
expect_count "$screen" "╭" 1
expect_count "$screen" "tuidemo · size" 1
expect_count "$screen" "❯ 世界👍 é" 1

tm send-keys -t inline C-c
check_restored 0
all=$(everything)
expect_count "$all" "tuidemo · size" 0  # the live region is erased on exit
expect_count "$all" "╭" 0
expect_count "$all" "> line 30" 1

# --- alternate screen: full screen while running, gone afterwards -------------
start alt --alt
wait_for "size 80x24"
[ "$(tm display -p -t alt '#{alternate_on}')" = 1 ] || die "not on the alternate screen"
expect_count "$(visible)" "wrapper start" 0
type_line "dropped"
wait_for "printed 1"
tm send-keys -t alt C-c
check_restored 0
screen=$(visible)
expect_count "$screen" "wrapper start" 1
expect_count "$screen" "tuidemo" 0

# --- signals: the terminal is restored, the status is the signal's -----------
for sig in TERM:143 HUP:129; do
  name=${sig%%:*}
  start "sig$name"
  wait_for "size 80x24"
  shell=$(tm display -p -t "sig$name" '#{pane_pid}')
  child=$(pgrep -P "$shell" | head -n1)
  [ -n "$child" ] || die "demo process not found"
  kill -s "$name" "$child"
  check_restored "${sig##*:}"
done

# --- crashes: the terminal is restored before the process dies -------------------
for crash in segv:139 abort:134 terminate:134; do
  name=${crash%%:*}
  start "crash$name" "--crash=$name"
  wait_for "size 80x24"
  tm send-keys -t "crash$name" -l "typed"
  wait_for "❯ typed"
  tm send-keys -t "crash$name" C-x
  check_restored "${crash##*:}"
  expect_count "$(everything)" "tuidemo · size" 0
done

echo "runtime_tmux: 1 passed, 0 failed"
