#!/bin/bash
# portal-sim as a script uses it: start on a free port, find the port in the
# port file, read the listening line, pair over HTTP with the code given on
# the command line, and end cleanly on SIGTERM.
set -u
SIM="$1"
command -v curl >/dev/null || { echo "SKIP: curl is not installed"; exit 77; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; echo "--- output:"; cat "$WORK/out"; exit 1; }

"$SIM" --code 424242 --port-file "$WORK/port" >"$WORK/out" 2>&1 &
PID=$!
for _ in $(seq 1 200); do [ -s "$WORK/port" ] && break; sleep 0.05; done
[ -s "$WORK/port" ] || fail "no port file"
PORT=$(cat "$WORK/port")

grep -qx "portal-sim listening on http://127.0.0.1:$PORT/kamuro/app/" "$WORK/out" || fail "listening line"
grep -qx "pairing code: 424242" "$WORK/out" || fail "pairing code line"

ANSWER=$(curl -s -X POST -H 'content-type: application/json' \
  -d '{"code":"424242","host":"PC-CLI","os":"Linux","version":"1.0"}' \
  "http://127.0.0.1:$PORT/kamuro/app/api/device/pair")
case "$ANSWER" in
  '{"device":{"id":"dev-1","name":"PC-CLI"},"key":"'*) ;;
  *) fail "pairing answer: $ANSWER" ;;
esac

kill -TERM "$PID"
wait "$PID"
STATUS=$?
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIGTERM"
grep -qx 'paired: dev-1 "PC-CLI" (Linux, 1.0)' "$WORK/out" || fail "paired line"
grep -qx "portal-sim stopping" "$WORK/out" || fail "stopping line"
echo "OK"
