#!/bin/bash
# Smoke test of the Windows build: build-windows/dovrel.exe under Wine against
# the Linux build's reference service on 127.0.0.1. Checks version, help,
# config with user and project files, a one-shot answer streamed to a file,
# sign-in with the token pair in the Credential Manager, whoami, logout and
# Ctrl+C during a slow answer. Run by ctest in the Windows build folder
# (DOVREL_BUILD_DIR, DOVREL_SOURCE_DIR, DOVREL_DEVSERVER, WINEPREFIX set).
set -uo pipefail

build=${DOVREL_BUILD_DIR:?}
devserver=${DOVREL_DEVSERVER:?}
wine=${DOVREL_WINE:-wine}
: "${WINEPREFIX:?}"
exe="$build/dovrel.exe"
ctrl_c="$build/dovrel-send-ctrl-c.exe"

for f in "$exe" "$ctrl_c" "$devserver"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "missing $f" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# The program's home folder is the Wine user's profile inside the prefix.
profile="$WINEPREFIX/drive_c/users/$(id -un)"
rm -rf "$profile/.dovrel"
project="$work/project"
mkdir -p "$project/.dovrel"

# A Unix path as the Windows program sees it (Wine maps Z: to /).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Stands in for the desktop's browser: Wine hands web addresses to xdg-open.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
echo "\$@" >>"$work/browser.log"
EOF
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

passed=0
failed=0
check() {  # check NAME COMMAND...: one test case
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok - $name"
  else
    failed=$((failed + 1))
    echo "not ok - $name"
    for f in "$work"/last.*; do
      [ -s "$f" ] && { echo "  --- ${f##*/}"; sed 's/^/  | /' "$f" | head -40; }
    done
  fi
}

# dovrel ARGS...: runs the program in the project folder; stdout, stderr and
# the exit code land in $work/last.{out,err,rc}, line ends made Unix ones.
dovrel() {
  (cd "$project" && "$wine" "$exe" "$@" >"$work/last.raw" 2>"$work/last.err" </dev/null)
  echo $? >"$work/last.rc"
  tr -d '\r' <"$work/last.raw" >"$work/last.out"
  tr -d '\r' <"$work/last.err" >"$work/last.err2" && mv "$work/last.err2" "$work/last.err"
}
rc_is() { [ "$(cat "$work/last.rc")" = "$1" ]; }
out_has() { grep -qF -- "$1" "$work/last.out"; }
err_has() { grep -qF -- "$1" "$work/last.err"; }
raw_has_no_cr() { ! grep -q $'\r' "$work/last.raw"; }

# start_server NAME ARGS...: a reference service; its URL goes into $url.
start_server() {
  local name=$1
  shift
  "$devserver" "$@" >"$work/$name.url" 2>"$work/$name.log" &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/$name.url" ] && break
    sleep 0.1
  done
  url=$(head -1 "$work/$name.url")
  [ -n "$url" ] || { echo "reference service $name did not start" >&2; exit 1; }
}

start_server main --auto-approve --device-interval 1 --pace-ms 1
export DOVREL_API_URL=$url
host=${url#http://}

# --- version and help ----------------------------------------------------------
dovrel version
check "version prints the build's line" \
  eval 'rc_is 0 && grep -qE "^dovrel 0\.3\.1 \(commit ([0-9a-f]{4,40}|local), built 20[0-9]{2}-[0-9]{2}-[0-9]{2}, api .+\)$" "$work/last.out"'
dovrel --help
check "help lists the sub-commands" \
  eval 'rc_is 0 && out_has login && out_has logout && out_has whoami && out_has config'

# --- config with user and project files ----------------------------------------
mkdir -p "$profile/.dovrel"
printf 'theme = "midnight"\nmode = "auto-edit"\n' >"$profile/.dovrel/config.toml"
printf 'mode = "ask"\n' >"$project/.dovrel/config.toml"
dovrel config
check "config shows both files and the merged values" \
  eval 'rc_is 0 && out_has "$(winpath "$project")\\.dovrel\\config.toml" &&
        out_has "users\\$(id -un)\\.dovrel\\config.toml" && ! out_has "(none)" &&
        grep -qE "theme +midnight" "$work/last.out" && grep -qE "mode +ask" "$work/last.out" &&
        grep -qE "api_url +$url" "$work/last.out"'
printf 'mode = "sometimes"\n' >"$project/.dovrel/config.toml"
dovrel config
check "a bad project setting fails with exit code 1" \
  eval 'rc_is 1 && err_has "✗ " && err_has "sometimes"'
rm "$project/.dovrel/config.toml"

# --- sign-in, whoami, one-shot task ---------------------------------------------
dovrel whoami
check "whoami before sign-in asks for it" eval 'rc_is 1 && err_has "not logged in, run: dovrel login"'

dovrel login
check "login with the auto-approved code" \
  eval 'rc_is 0 && out_has "✓ connected" && out_has "@ada" && out_has "PRO"'
# rundll32 runs on after the program: give it a moment to reach the browser.
browser_saw() {
  for _ in $(seq 100); do
    grep -qF "$1" "$work/browser.log" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
check "login opened the verification page through rundll32" browser_saw "$url/"

"$wine" reg query 'HKCU\Software\Wine\Credential Manager' >"$work/last.out" 2>/dev/null
check "the token pair is one generic credential named dovrel:<host>" \
  grep -qF "dovrel:$host" "$work/last.out"

dovrel whoami
check "whoami reads the stored sign-in" eval 'rc_is 0 && out_has "@ada"'

dovrel "say" "hello" "from" "windows"
check "one-shot answer streamed to a file, bytes as sent (no CR added)" \
  eval 'rc_is 0 && [ "$(wc -c <"$work/last.out")" -gt 20 ] && out_has "hello from windows" &&
        raw_has_no_cr'
dovrel "grüße" "✓"
check "non-ASCII task words arrive as UTF-8" eval 'rc_is 0 && out_has "grüße ✓"'

dovrel logout
check "logout signs out" eval 'rc_is 0 && out_has "✓ signed out"'
"$wine" reg query 'HKCU\Software\Wine\Credential Manager' >"$work/last.out" 2>/dev/null
check "logout removed the credential" eval '! grep -qF "dovrel:$host" "$work/last.out"'
dovrel whoami
check "whoami after logout asks for sign-in" eval 'rc_is 1 && err_has "not logged in"'
dovrel logout
check "a second logout still succeeds" eval 'rc_is 0 && out_has "✓ signed out"'

# --- Ctrl+C during a slow answer -------------------------------------------------
# Console control events need a real console: the run sits in a pseudo-terminal
# made by `script`; the answer goes to a file, whose first bytes trigger Ctrl+C.
start_server slow --auto-approve --device-interval 1 --pace-ms 400
export DOVREL_API_URL=$url
dovrel login
check "login on the slow service" rc_is 0
answer="$work/answer.txt"
script -qec "cd '$project' && '$wine' '$ctrl_c' '$(winpath "$answer")' '$(winpath "$exe")' \
  explain the whole history of computing >'$answer' 2>'$work/last.err'; echo \$? >'$work/last.rc'" \
  /dev/null >/dev/null 2>&1 </dev/null
tr -d '\r' <"$answer" >"$work/last.out"
check "ctrl+c ends the answer with exit code 130 and no message" \
  eval 'rc_is 130 && [ -s "$work/last.out" ] && ! err_has "✗"'
dovrel logout

echo "windows smoke: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
