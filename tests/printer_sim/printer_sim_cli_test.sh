#!/bin/bash
# printer-sim as a script runs it: port file and listening line, a ~HS answer
# over TCP, control lines on standard input (state, fail-after, show, quit),
# the received bytes in --out; and, with standard input at its end from the
# start, serving on until SIGTERM.
set -u
SIM="$1"
WORK=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; echo "--- output:"; cat "$WORK/out"; exit 1; }
wait_for() { for _ in $(seq 1 200); do eval "$1" && return 0; sleep 0.05; done; return 1; }

# Asks on a connection of its own and prints the answer as hex.
ask() {
  exec 4<>"/dev/tcp/127.0.0.1/$1" || return 1
  printf '%s' "$2" >&4
  timeout 2 head -c "$3" <&4 | od -An -v -tx1 | tr -d ' \n'
  exec 4>&-
}

mkfifo "$WORK/control"
"$SIM" --language tspl --state paper-out --port-file "$WORK/port" --out "$WORK/jobs" <"$WORK/control" >"$WORK/out" 2>&1 &
PID=$!
exec 3>"$WORK/control"
wait_for '[ -s "$WORK/port" ]' || fail "no port file"
PORT=$(cat "$WORK/port")
grep -qx "printer-sim (tspl, paper-out) listening on 127.0.0.1:$PORT" "$WORK/out" || fail "listening line"

[ "$(ask "$PORT" $'\e!?' 1)" = "04" ] || fail "<ESC>!? while out of paper"
echo "state paused" >&3
wait_for 'grep -qx "state paused" "$WORK/out"' || fail "state reply"
[ "$(ask "$PORT" $'\e!S' 8)" = "0260404040030d0a" ] || fail "<ESC>!S while paused"

echo "fail-after 6 head-open close" >&3
wait_for 'grep -qx "fault planned after 6 bytes" "$WORK/out"' || fail "fail-after reply"
exec 4<>"/dev/tcp/127.0.0.1/$PORT"
printf 'PRINT 1,1\r\n' >&4
exec 4>&-
wait_for 'grep -qx "connection 3: fault after 6 bytes, state head-open, connection dropped" "$WORK/out"' || fail "fault line"
echo "show" >&3
wait_for 'grep -qx "state head-open, 3 connections, 2 status queries" "$WORK/out"' || fail "show reply"
[ "$(cat "$WORK/jobs/connection-003.tspl")" = "PRINT " ] || fail "stored job bytes"

echo "quit" >&3
wait "$PID"
STATUS=$?
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after quit"
grep -qx "printer-sim stopping" "$WORK/out" || fail "stopping line"

# Standard input ends at once: the printer still serves until SIGTERM.
rm -f "$WORK/port"
"$SIM" --language ezpl --state head-open --port-file "$WORK/port" </dev/null >"$WORK/out" 2>&1 &
PID=$!
wait_for '[ -s "$WORK/port" ]' || fail "no port file (second run)"
PORT=$(cat "$WORK/port")
[ "$(ask "$PORT" $'~S,CHECK\r\n' 4)" = "30340d0a" ] || fail "~S,CHECK with the head open"
kill -TERM "$PID"
wait "$PID"
STATUS=$?
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIGTERM"
echo "OK"
