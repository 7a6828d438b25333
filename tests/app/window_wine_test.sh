#!/usr/bin/env bash
# The Windows program as a workshop worker meets it, under Wine on a private
# X server with a window manager and a notification area: the pairing screen,
# pairing from the keyboard with the stand-in portal's demo (a Linux program
# on 127.0.0.1), the demo's jobs carried out through the Windows services
# (labels and a PDF into folders, CNC programs), a label job to a printer of
# the Windows spooler, the tray icon, the autostart value, closing that only
# hides, a second start that brings the window back and ends, the secret kept
# with DPAPI and read by the next start, and a hidden start.
#   window_wine_test.sh PROGRAM_EXE PORTAL_SIM WINE WORK SHOTS
# Screenshots of the pairing and main screens land in SHOTS
# (windows-pairing.png, windows-main.png). Runs in a Wine prefix of its own
# under WORK, made anew each time.
set -u
source "$(dirname "$0")/../packaging/checks.sh"
exe="$1" portal_sim="$2" wine="$3" work="$4" shots="$5"
wineserver="$(dirname "$wine")/wineserver"
skip() { echo "SKIP: $*"; exit 77; }
[ -x "$portal_sim" ] || skip "no portal-sim of the Linux build at $portal_sim (make build first)"
for tool in "$wine" "$wineserver"; do [ -x "$tool" ] || skip "$tool is not installed"; done
for tool in Xvfb openbox trayer xdotool xwininfo xwd xwdtopnm pnmtopng curl jq; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps)"
done

use_wine_prefix "$work"
export KAMURO_COLOR_SCHEME=light
mkdir -p "$shots"

pids=()
cleanup() {
    timeout 60 "$wineserver" -k 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT

# ---- the desktop: X server, window manager, notification area ---------------
for n in $(seq 70 130); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
done
export DISPLAY=":$n"
Xvfb "$DISPLAY" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
eventually 20 xdotool getdisplaygeometry >/dev/null 2>&1 || { cat "$work/xvfb.log"; fail "no X server"; finish ""; }
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
pids+=($!)

"$wine" cmd /c exit  # makes the prefix
windows_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# ---- the stand-in portal's demo ----------------------------------------------
code=314159
"$portal_sim" --demo "$work/demo" --code "$code" --port-file "$work/port" >"$work/portal.log" 2>&1 &
pids+=($!)
eventually 20 test -s "$work/port" || { cat "$work/portal.log"; fail "portal-sim did not start"; finish ""; }
admin="http://127.0.0.1:$(cat "$work/port")/admin"
server="http://127.0.0.1:$(cat "$work/port")/kamuro/app/"

mkdir -p "$work/data"
data_windows=$(windows_path "$work/data")
start() { KAMURO_DATA_DIR="$data_windows" "$wine" "$exe" "$@" >>"$work/agent.log" 2>&1; }
title='KAMURO Цех'
window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1; }
shown() { [ -n "$(window)" ]; }
hidden() { [ -z "$(window)" ]; }
# The window with the frame the window manager draws, as PNG.
screenshot() {  # screenshot FILE
    xwd -silent -frame -id "$(window)" | xwdtopnm 2>/dev/null | pnmtopng >"$1" 2>/dev/null
}
# A Wine tray icon docked in the notification area (Wine's system tray draws
# each icon in a window of its explorer.exe).
tray_icon() { xwininfo -root -tree | sed -n '/"panel": ("panel" "trayer")/,$p' | grep -q '"explorer.exe"'; }

# ---- first start: the pairing screen, paired from the keyboard ---------------
start &
eventually 90 shown || fail "the window did not appear"
sleep 2  # the first paint
screenshot "$shots/windows-pairing.png"
xdotool windowactivate --sync "$(window)"
# The code field has the focus; "Подключить" is off while it is empty, so Tab
# reaches the server section: open it, type the stand-in's address, go back.
xdotool key --delay 150 Tab space Tab ctrl+a
xdotool type --delay 40 "$server"
xdotool key --delay 150 shift+Tab shift+Tab
xdotool type --delay 80 "$code"
xdotool key Return

# The demo's jobs arrive through the Windows services.
demo_done() {
    [ -n "$(ls "$work/demo/labels" 2>/dev/null)" ] && [ -n "$(ls "$work/demo/pdf" 2>/dev/null)" ] &&
        [ -s "$work/demo/cnc/0012x001.nc" ] && [ -s "$work/demo/cnc/0012x002.nc" ]
}
eventually 90 demo_done || fail "the demo's jobs were not carried out: $(ls -R "$work/demo")"
head -c 4 "$work/demo/pdf/"*.pdf 2>/dev/null | grep -q '%PDF' || fail "no PDF document in the demo's folder"
grep -q '^\^XA$' "$work/demo/labels/"* 2>/dev/null || fail "no ZPL file in the demo's labels folder"

# Every outcome reached the portal as done.
results() { curl -s "$admin/results"; }
all_done() { [ "$(results | jq '[.latest[] | select(.result.ok)] | length')" -eq 3 ]; }
eventually 60 all_done || fail "the results are not all done: $(results | jq -c '.latest')"
sleep 2
screenshot "$shots/windows-main.png"

# ---- a label job to a printer of the Windows spooler -------------------------
# Wine's spooler knows no printer of this name: the job fails with the
# spooler's own refusal, which shows the job went through the spooler calls.
device=$(curl -s "$admin/devices" | jq -r '.devices[0].id')
spooler='{"id":"spool","name":"Принтер Windows","conn":{"kind":"windows","target":"KAMURO Wine printer"},"profile":{"lang":"tspl","dpi":203}}'
curl -s "$admin/devices/$device" | jq -c --argjson p "$spooler" '{config: (.config | .printers += [$p])}' |
    curl -s -X POST "$admin/devices/$device" --data-binary @- >/dev/null
jq -c '{id: "spool-1", kind: "labels", target: "spool", title: "Спулер", by: "тест", payload: {layouts: [.], copies: 1}}' \
    "$(dirname "$0")/../data/part_label_58x40.json" |
    curl -s -X POST "$admin/devices/$device/jobs" --data-binary @- >/dev/null
spool_result() { results | jq -c '.latest["spool-1"].result // empty'; }
spooled() { [ -n "$(spool_result)" ]; }
eventually 60 spooled || fail "no result of the spooler job"
spool_result | jq -e '.ok == false and (.detail | contains("«KAMURO Wine printer»"))' >/dev/null || fail "the spooler job's result does not name the printer: $(spool_result)"

# ---- tray, autostart, closing, a second start --------------------------------
eventually 20 tray_icon || fail "no tray icon in the notification area"
run_value=$("$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v "$title" 2>/dev/null | tr -d '\r')
echo "$run_value" | grep -q 'kamuro-cex.exe" --hidden' || fail "autostart value: $run_value"

xdotool windowactivate --sync "$(window)" key alt+F4
eventually 20 hidden || fail "closing the window did not hide it"
pgrep -x kamuro-cex.exe >/dev/null || fail "closing the window ended the program"
KAMURO_DATA_DIR="$data_windows" timeout 60 "$wine" "$exe" >>"$work/agent.log" 2>&1
check "second start's exit code" 0 "$?"
eventually 20 shown || fail "a second start did not bring the window back"
# The second copy may take a moment to leave after its Wine launcher returns.
one_copy() { [ "$(pgrep -xc kamuro-cex.exe)" -eq 1 ]; }
eventually 10 one_copy || check "copies running after a second start" 1 "$(pgrep -xc kamuro-cex.exe)"

# ---- the secret with DPAPI, read back by the next start ----------------------
"$wineserver" -k
[ -s "$work/data/device.key" ] || fail "no device.key in the data folder"
grep -qa '"key"' "$work/data/"*.json && fail "a state file holds a key"
KAMURO_DATA_DIR="$data_windows" timeout 40 "$wine" "$exe" --headless >"$work/headless.log" 2>&1 &
eventually 40 grep -q 'connection: online' "$work/headless.log" ||
    fail "the next start did not come online with the stored secret: $(cat "$work/headless.log")"
"$wineserver" -k

# ---- a hidden start ----------------------------------------------------------
start --hidden &
eventually 60 tray_icon || fail "no tray icon after a hidden start"
sleep 3
hidden || fail "a hidden start showed the window"

finish "paired from the keyboard, demo jobs done, spooler reached, tray, autostart, one copy, DPAPI secret, hidden start"
