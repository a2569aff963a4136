# Shared helpers of the end-to-end scripts that apply answers to a project
# folder (the current folder). Source it after lib/service.sh, with $URL the
# reference service.

# The knob's answer: the text on stdin, as JSON.
answer() { knobs "$URL" "$(python3 -c 'import json,sys; print(json.dumps({"answer": sys.stdin.read()}))')"; }
# The permission mode, in the user's settings file: a project file may only
# make it stricter without the user's yes for the folder.
mode() { mkdir -p "$HOME/.dovrel" && printf 'mode = "%s"\n' "$1" >"$HOME/.dovrel/config.toml"; }
# A digest of every file of the project (bytes and modes), the config aside.
snapshot() { find . -path ./.dovrel -prune -o -type f -printf '%p %m\n' -exec sha1sum {} \; | sort; }
