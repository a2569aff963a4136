# The chat screen's saved conversations ($HOME/.dovrel/sessions), for the
# end-to-end scripts that drive it in tmux. Source it after lib/tmux.sh: a
# failed wait shows the pane.

# The saved conversations as "file messages model" lines, every file valid JSON.
saved() {
  python3 - "$HOME/.dovrel/sessions" <<'EOF'
import json, os, sys
folder = sys.argv[1]
for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
    with open(os.path.join(folder, name)) as f:
        s = json.load(f)
    print(name, len(s["messages"]), s["model"])
EOF
}

# Messages in the newest saved conversation (0 when none).
messages() {
  python3 - "$HOME/.dovrel/sessions" <<'EOF'
import json, os, sys
folder = sys.argv[1]
names = os.listdir(folder) if os.path.isdir(folder) else []
if not names:
    print(0)
else:
    newest = max(names, key=lambda n: os.path.getmtime(os.path.join(folder, n)))
    with open(os.path.join(folder, newest)) as f:
        print(len(json.load(f)["messages"]))
EOF
}

wait_saved() { # number of messages the newest conversation must reach
  local i
  for i in $(seq 1 1200); do
    [ "$(messages)" -ge "$1" ] && break
    sleep 0.05
  done
  [ "$(messages)" -eq "$1" ] || die "expected $1 saved messages, found $(messages): $(saved)"
}
