#!/usr/bin/env bash
# A long answer on the chat screen, in a private tmux server against the
# reference service: its first blocks reach the scroll-back while the rest
# still streams, a resize in the middle leaves nothing out and nothing
# twice, and once it has ended every block is in the scroll-back exactly
# once, under one "◆ model" line and above the time and credits. Then the
# same long answer as a one-shot: rendered on a terminal with --render, its
# first heading in the scroll-back while it streams, every block once also
# when it starts on the pane's first row; raw into a file.
. "$(dirname "$0")/lib/service.sh"
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/conversations.sh"
e2e_setup "$@"
tmux_setup stream
export BROWSER=/nonexistent/launcher

live_header() { visible | grep -qE -- "◆ deepseek-chat  [⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏]"; }
above_window() { tm capture-pane -p -S -2000 -E -1 -t "$target"; }  # the scroll-back only
heading_scrolled_back() { above_window | grep -qF "First heading"; }
answer_rows() { everything | sed -n '/❯ a long answer please/,$p'; }  # the request and what follows

# Forty short sections (no line wider than the narrow window, so terminals
# that reflow and those that do not show the same), each with a paragraph
# that names it once and a small code block.
answer=$(python3 - <<'EOF'
import json
parts = ["# First heading\n\nThe answer starts here.\n"]
for n in range(1, 41):
    parts.append(f"## Section {n}\n\nParagraph number {n} of the long answer.\n\n```sh\necho step-{n}.\n```\n")
print(json.dumps({"answer": "\n".join(parts), "pace_ms": 15}))
EOF
)

start_devserver --pace-ms 15
sign_in "$DEVSERVER_URL"
export DOVREL_API_URL=$DEVSERVER_URL
knobs "$DEVSERVER_URL" "$answer"

target=stream
tm_new_session -d -s stream -x 100 -y 30 sh "$E2E_LIB/report_exit.sh" CHAT "$DOVREL" --no-intro
wait_visible "Ask anything  ·  / for commands  ·  @ to attach a file"

type_line "a long answer please"
poll 60 "the first heading did not reach the scroll-back while streaming" heading_scrolled_back
live_header || die "the answer had already ended when its heading reached the scroll-back"
above_window | grep -B1 -F "First heading" | head -n1 | grep -qF "◆ deepseek-chat" ||
  die "the answer's header line is not above its first block"

wait_for "Paragraph number 12 of"
live_header || die "the answer ended before the resize"
tm resize-window -t stream -x 70 -y 30
wait_saved 2
wait_for "credits"

all=$(answer_rows)
[ "$(count "$all" "First heading")" -eq 1 ] || die "first heading not there exactly once"
for n in $(seq 1 40); do
  [ "$(count "$all" "Paragraph number $n of")" -eq 1 ] || die "paragraph $n not there exactly once"
  [ "$(count "$all" "echo step-$n.")" -eq 1 ] || die "code of section $n not there exactly once"
done
[ "$(count "$all" "◆ deepseek-chat")" -eq 1 ] || die "the answer's header line is not there exactly once"
# The time and credits follow the last block.
tail_rows=$(grep -A3 -F "echo step-40." <<<"$all")
grep -qE "^  [0-9]+\.[0-9]s  ·  [0-9.k]+ credits" <<<"$tail_rows" || die "no time and credits after the answer"

tm send-keys -t stream C-c
wait_visible "press ctrl+c again to exit"
tm send-keys -t stream C-c
wait_for "CHAT-EXIT status=0 stty=same"

# --- the rendered one-shot ----------------------------------------------------
target=render
tm_new_session -d -s render -x 100 -y 30 sh "$E2E_LIB/report_exit.sh" RENDER "$DOVREL" --render a long answer please
poll 60 "the rendered one-shot's heading did not reach the scroll-back while streaming" heading_scrolled_back
pane_has "RENDER-EXIT" && die "the one-shot had already ended when its heading reached the scroll-back"
wait_for "RENDER-EXIT status=0 stty=same"
all=$(everything)
for n in $(seq 1 40); do
  [ "$(count "$all" "Paragraph number $n of")" -eq 1 ] || die "rendered one-shot: paragraph $n not there exactly once"
done
# Started on the pane's first row: redrawing the block still arriving from
# there copied the screen into tmux's history, one partial copy a frame.
for first in "First heading" "The answer starts here."; do
  [ "$(count "$all" "$first")" -eq 1 ] || die "rendered one-shot: '$first' not there exactly once"
done
[ "$(count "$all" '```')" -eq 0 ] || die "rendered one-shot: raw code fences on screen"
grep -qE "^ *▎ sh$" <<<"$all" || die "rendered one-shot: code blocks not rendered"

# Into a file the answer stays raw, whatever the setting says.
mkdir -p "$E2E_TMP/project/.dovrel"
printf 'render = true\n' >"$E2E_TMP/project/.dovrel/config.toml"
(cd "$E2E_TMP/project" && "$DOVREL" a long answer please >"$E2E_TMP/raw.md" </dev/null) ||
  die "one-shot into a file failed"
python3 -c 'import json,sys; sys.stdout.write(json.loads(sys.argv[1])["answer"] + "\n")' "$answer" >"$E2E_TMP/want.md"
cmp -s "$E2E_TMP/raw.md" "$E2E_TMP/want.md" || die "the answer written into a file is not the raw text"
echo "stream_tmux: 1 passed, 0 failed"
