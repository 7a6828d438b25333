#!/usr/bin/env bash
# The Windows program updating itself under Wine, as on a workshop PC: the
# current release installed by its setup program; the next release (the
# same program with a higher version) packed by the same installer script,
# signed with a throw-away key by scripts/release and served by portal-sim's
# update folder; the program's own update check (the real self-updater and
# update flow in kamuro_update_helper) finds it, verifies the signature,
# starts the installer passively with the restart, and the restarted
# program is the new version: it pairs with the stand-in portal and reports
# its version there. A changed byte of the installer is refused.
#   update_wine_test.sh INSTALLER STAGED_FOLDER NEXT_EXE NSI RELEASE_SCRIPT HELPER_EXE PORTAL_SIM WINE WORK
# Runs in a Wine prefix of its own under WORK, made anew each time.
set -u
source "$(dirname "$0")/checks.sh"
installer="$1" staged="$2" next_exe="$3" nsi="$4" release="$5" helper="$6" portal_sim="$7" wine="$8" work="$9"
wineserver="$(dirname "$wine")/wineserver"
next="99.0.0"
skip() { echo "SKIP: $*"; exit 77; }
[ -x "$portal_sim" ] || skip "no portal-sim of the Linux build at $portal_sim (make build first)"
for tool in "$wine" "$wineserver"; do [ -x "$tool" ] || skip "$tool is not installed"; done
for tool in makensis minisign curl jq; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps)"
done

use_wine_prefix "$work"
unset DISPLAY WAYLAND_DISPLAY
sim=""
cleanup() {
    timeout 60 "$wineserver" -k 2>/dev/null
    [ -z "$sim" ] || { kill -TERM "$sim"; wait "$sim"; } 2>/dev/null
}
trap cleanup EXIT

"$wine" cmd /c exit  # makes the prefix
# The null display driver: the installer's window runs its pages without an
# X server; the restarted program runs without its window.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
local_app_data=$("$wine" cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')
folder_windows="$local_app_data\\Programs\\kamuro-cex"
folder=$("$wine" winepath -u "$folder_windows" 2>/dev/null | tr -d '\r')
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\kamuro-cex'
display_version() {
    "$wine" reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d '\r' | awk '/DisplayVersion/ {print $3}'
}

# ---- the current release, installed -----------------------------------------
timeout 300 "$wine" "$installer" /S
timeout 300 "$wineserver" -w
check "current release installed" "$(basename "$installer" .exe | sed 's/^kamuro-cex-setup-//')" "$(display_version)"

# ---- the next release: packed, signed, served --------------------------------
mkdir -p "$work/next-files"
cp -r "$staged/." "$work/next-files/"
cp "$next_exe" "$work/next-files/kamuro-cex.exe"
setup="$work/kamuro-cex-setup-$next.exe"
makensis -V2 -WX "-DVERSION=$next" "-DPROGRAM_DIR=$work/next-files" -DPROGRAM_EXE=kamuro-cex.exe \
    "-DOUTFILE=$setup" "$nsi" || { fail "makensis"; finish ""; }
minisign -G -W -p "$work/release.pub" -s "$work/release.key" >/dev/null || { fail "minisign -G"; finish ""; }
public_key=$(base64 -w0 "$work/release.pub")
mkdir -p "$work/release"
code=271828
"$portal_sim" --updates "$work/release" --code "$code" --port-file "$work/port" >"$work/sim.log" 2>&1 &
sim=$!
eventually 20 test -s "$work/port" || { cat "$work/sim.log"; fail "portal-sim did not start"; finish ""; }
origin="http://127.0.0.1:$(cat "$work/port")"
base="$origin/kamuro/app/download/cex/"
KAMURO_RELEASE_KEY="$work/release.key" "$release" --windows "$setup" --version "$next" --base-url "$base" \
    --public-key "$public_key" --out "$work/release" >"$work/release.log" 2>&1 ||
    { cat "$work/release.log"; fail "scripts/release"; finish ""; }

# ---- the program's update check ----------------------------------------------
# Its arguments go over the restart: the restarted program pairs with the
# stand-in portal, which records the version it reports.
timeout 120 "$wine" "$helper" "${base}latest.json" "$public_key" "$folder_windows\\kamuro-cex.exe" \
    --headless --server "$origin/kamuro/app/" --pair "$code" >"$work/update.out" 2>&1
status=$?
[ "$status" -ne 1 ] && [ "$status" -ne 2 ] || fail "the update check reported an error: $(cat "$work/update.out")"
restarted() { curl -s "$origin/admin/devices" | jq -e --arg v "$next" '.devices[] | select(.version == $v)' >/dev/null; }
eventually 180 restarted || fail "no restarted program of version $next paired: $(curl -s "$origin/admin/devices")"
check "installed release after the update" "$next" "$(display_version)"
cmp -s "$next_exe" "$folder/kamuro-cex.exe" || fail "the installed program is not the next release's"
timeout 60 "$wineserver" -k

# ---- a changed byte of the installer is refused ------------------------------
flip_byte "$work/release/kamuro-cex-setup-$next.exe"
timeout 120 "$wine" "$helper" "${base}latest.json" "$public_key" "$folder_windows\\kamuro-cex.exe" --hidden \
    >"$work/tampered.out" 2>&1
check "update check of a changed installer" 1 "$?"
check "refusal" "Подпись файла обновления не сошлась — он не установлен (the installer's signature does not verify)" "$(tr -d '\r' <"$work/tampered.out")"
check "no installer started" 0 "$(pgrep -fc '^[A-Za-z]:.*kamuro-cex-setup')"

finish "the next release is found, verified, installed passively and restarted as $next; a changed byte is refused"
