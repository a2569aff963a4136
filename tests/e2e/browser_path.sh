#!/usr/bin/env bash
# The browser for the sign-in page is found the way the clipboard tools are:
# an absolute $BROWSER, or a bare name in $PATH's absolute folders. A
# launcher lying in the current folder (a cloned project) is never started,
# whether $PATH has an empty entry, "." or $BROWSER names it relatively.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"

start_devserver --auto-approve --device-interval 1
export DOVREL_API_URL=$DEVSERVER_URL
PROJECT=$E2E_TMP/project
BIN=$E2E_TMP/bin
mkdir -p "$PROJECT" "$BIN"
for dir in "$PROJECT" "$BIN"; do
  for name in xdg-open mybrowser; do
    printf '#!/bin/sh\necho "%s/%s $1" >>"%s/started"\n' "$dir" "$name" "$E2E_TMP" >"$dir/$name"
    chmod +x "$dir/$name"
  done
done
cd "$PROJECT"
started() { cat "$E2E_TMP/started" 2>/dev/null || true; }

login_with() { # PATH value, BROWSER value (or "-" for unset)
  rm -f "$E2E_TMP/started"
  if [ "$2" = - ]; then
    env -u BROWSER PATH="$1" "$DOVREL" login --force </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err" ||
      fail "login failed: $(cat "$E2E_TMP/err")"
  else
    env PATH="$1" BROWSER="$2" "$DOVREL" login --force </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err" ||
      fail "login failed: $(cat "$E2E_TMP/err")"
  fi
  sleep 0.3  # the launcher runs on its own
}

echo "-- nothing in the current folder is started"
for path in "::/usr/bin:/bin" ".:/usr/bin:/bin" "/usr/bin:/bin:" "relative/bin:/usr/bin:/bin"; do
  login_with "$path" -
  started | grep -qF "$PROJECT/" && fail "PATH=$path started $(started)"
  login_with "$path" mybrowser
  started | grep -qF "$PROJECT/" && fail "PATH=$path BROWSER=mybrowser started $(started)"
done
login_with "/usr/bin:/bin" ./mybrowser
[ -z "$(started)" ] || fail "a relative BROWSER was started: $(started)"
grep -qF "browser opened" "$E2E_TMP/out" && fail "claimed a browser that was not started"

echo "-- a launcher in an absolute PATH folder, or an absolute BROWSER, still opens the page"
login_with "$BIN:/usr/bin:/bin" mybrowser
started | grep -qF "$BIN/mybrowser $DEVSERVER_URL/device?code=" || fail "BROWSER on PATH not started: $(started)"
has "browser opened" "$E2E_TMP/out"
login_with ".:/usr/bin:/bin" "$BIN/mybrowser"
started | grep -qF "$BIN/mybrowser $DEVSERVER_URL/device?code=" || fail "absolute BROWSER not started: $(started)"
login_with ".:$BIN:/usr/bin:/bin" -
started | grep -qF "$BIN/xdg-open" || fail "xdg-open on PATH not started: $(started)"

echo "PASS"
