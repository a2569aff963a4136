#!/bin/bash
# The credential store against a real Secret Service (gnome-keyring in a
# private D-Bus session): the platform layer's own tests, and the program
# sharing its entries with secret-tool in both directions.
. "$(dirname "$0")/lib/service.sh"
e2e_setup "$@"

echo "-- platform credential tests on the private keyring"
if [ -x "$E2E_BUILD/platform_tests" ]; then
  out=$("$E2E_BUILD/platform_tests" --gtest_filter='SecretService/CredentialsContract*' --gtest_brief=1) ||
    fail "credential tests failed: $out"
  # A renamed suite would otherwise pass by running nothing.
  grep -qE '^\[  PASSED  \] [1-9]' <<<"$out" || fail "no credential test ran: $out"
  grep -q 'SKIPPED' <<<"$out" && fail "credential tests were skipped: $out"
else
  echo "   (no platform_tests in $E2E_BUILD, skipped)"
fi

# Access tokens that live 10 s are always within the client's 30 s refresh
# margin, so every run refreshes and saves a new pair.
start_devserver --pace-ms 0 --access-ttl 10
URL=$DEVSERVER_URL
HOST=$(host_of "$URL")
lookup() { secret-tool lookup service dovrel username "$HOST"; }

echo "-- the program uses an entry stored with secret-tool"
sign_in "$URL"
first=$(lookup)
DOVREL_API_URL=$URL "$DOVREL" hello >/dev/null 2>"$E2E_TMP/err" || fail "$(cat "$E2E_TMP/err")"

echo "-- secret-tool finds the pair the program saved, and only that one"
second=$(lookup)
[ "$first" != "$second" ] || fail "the refreshed pair is not what secret-tool finds"
python3 -c 'import json,sys; p=json.loads(sys.argv[1]); assert set(p)=={"access_token","refresh_token","expires_at"}, p' \
  "$second" || fail "saved entry is not a token pair"
secret-tool search --all service dovrel username "$HOST" >"$E2E_TMP/items" 2>&1
[ "$(grep -c '^attribute.username = ' "$E2E_TMP/items")" = 1 ] || fail "stale entries left: $(cat "$E2E_TMP/items")"
grep -q '^schema = org.dovrel.Credential$' "$E2E_TMP/items" || fail "entry not written by the program"

echo "-- the next run continues from the saved pair"
# The first refresh token was used up by the refresh; a shadowing stale entry
# would end this run with "not logged in".
DOVREL_API_URL=$URL "$DOVREL" hello again >/dev/null 2>"$E2E_TMP/err" || fail "$(cat "$E2E_TMP/err")"
[ "$(lookup)" != "$second" ] || fail "second refresh not saved"
refreshes=$(curl -s "$URL/_dev/stats" | json_field refreshes)
[ "$refreshes" = 2 ] || fail "$refreshes refreshes, want 2"

echo "-- an entry that is not a token pair counts as no sign-in"
secret-tool clear service dovrel username "$HOST"
printf 'not json' | secret-tool store --label=x service dovrel username "$HOST"
if DOVREL_API_URL=$URL "$DOVREL" hello >/dev/null 2>"$E2E_TMP/err"; then fail "damaged entry accepted"; fi
grep -q "✗ not logged in, run: dovrel login" "$E2E_TMP/err" || fail "stderr: $(cat "$E2E_TMP/err")"

echo "PASS"
