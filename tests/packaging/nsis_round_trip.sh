#!/usr/bin/env bash
# The Windows setup program under Wine, as a user and the updater use it:
# a silent install (files, Start-menu entry, the uninstall entry under HKCU),
# the installed program running, the passive update with the restart of the
# program and its arguments, and the uninstall (files, entry and the
# autostart value gone, the state folder kept).
#   nsis_round_trip.sh INSTALLER STAGED_FOLDER PROGRAM_EXE WINE WORK
# Runs in a Wine prefix of its own under WORK, made anew each time, so the
# other Wine tests (the default prefix) never see it.
set -u
source "$(dirname "$0")/checks.sh"
installer="$1" staged="$2" program="$3" wine="$4" work="$5"
wineserver="$(dirname "$wine")/wineserver"
for tool in "$wine" "$wineserver"; do
    [ -x "$tool" ] || { echo "SKIP: $tool is not installed"; exit 77; }
done

use_wine_prefix "$work"
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    timeout 60 "$wineserver" -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A Windows program to its end, and every process it started (the restarted
# program, the uninstaller's copy of itself), which ends the Wine session.
run() { timeout 300 "$wine" "$@"; local rc=$?; timeout 300 "$wineserver" -w; return $rc; }
# A console program to its end.
run_one() { timeout 120 "$wine" "$@"; }
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
windows_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
# The values of one key as `reg export` writes them (UTF-16), one per line;
# nothing when the key does not exist.
values() {
    local file="$work/export.reg"
    rm -f "$file"
    "$wine" reg export "$1" "$(windows_path "$file")" /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | grep '^"' | sort
}

run cmd /c exit  # makes the prefix
# The null display driver: the installer's window exists and runs its pages,
# with no X server.
run_one reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null

local_app_data=$("$wine" cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')
start_menu=$("$wine" cmd /c 'echo %APPDATA%\Microsoft\Windows\Start Menu\Programs' | tr -d '\r')
folder_windows="$local_app_data\\Programs\\kamuro-cex"
folder=$(unix_path "$folder_windows")
shortcut="$(unix_path "$start_menu")/KAMURO Цех.lnk"
state_folder="$(unix_path "$local_app_data")/ru.kamuro.cex"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\kamuro-cex'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
approved_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'

# ---- silent install ----------------------------------------------------------
run "$installer" /S
check "silent install exit code" 0 "$?"
for name in "$program" kamuro-tool.exe kamuro-cex.ico uninstall.exe Qt6Core.dll libstdc++-6.dll \
    platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll; do
    [ -f "$folder/$name" ] || fail "no $name in the program folder"
done
cmp -s "$staged/$program" "$folder/$program" || fail "the installed $program differs from the staged one"
[ -f "$shortcut" ] || fail "no Start-menu entry"
grep -aq "$program" "$shortcut" 2>/dev/null || fail "the Start-menu entry does not name $program"
escaped=${folder_windows//\\/\\\\}
check "uninstall entry" "$(printf '%s\n' \
    "\"DisplayIcon\"=\"$escaped\\\\kamuro-cex.ico\"" \
    '"DisplayName"="KAMURO Цех"' \
    "\"DisplayVersion\"=\"$(basename "$installer" .exe | sed 's/^kamuro-cex-setup-//')\"" \
    "\"InstallLocation\"=\"$escaped\"" \
    '"NoModify"=dword:00000001' \
    '"NoRepair"=dword:00000001' \
    '"Publisher"="KAMURO"' \
    "\"QuietUninstallString\"=\"\\\"$escaped\\\\uninstall.exe\\\" /S\"" \
    "\"UninstallString\"=\"\\\"$escaped\\\\uninstall.exe\\\"\"" | sort)" \
    "$(values "$uninstall_key" | grep -v '^"EstimatedSize"')"
values "$uninstall_key" | grep -q '^"EstimatedSize"=dword:' || fail "no EstimatedSize"

# The installed programs run with the DLLs and plugins installed beside
# them: the agent's diagnostic run passes, and the console tool leaves a
# state file in the data folder.
mkdir -p "$work/selftest"
run_one "$folder_windows\\$program" --selftest "$(windows_path "$work/selftest")" >/dev/null
check "installed program's self-test" 0 "$?"
check "installed program's self-test report" "bad: 0" "$(tail -n 1 "$work/selftest/kamuro-selftest.txt" | tr -d '\r')"
answer=$(run_one "$folder_windows\\kamuro-tool.exe" host state_write '{"name":"link","text":"{}"}' | tr -d '\r')
check "installed console tool runs" "null" "$answer"
[ -f "$state_folder/link.json" ] || fail "no state file written by the installed program"

# The program's start-at-logon value and its mark, next to another program's.
run_one reg add "$run_key" /v 'KAMURO Цех' /d "\"$folder_windows\\$program\" --hidden" /f >/dev/null
run_one reg add "$run_key" /v 'Another program' /d 'another.exe' /f >/dev/null
run_one reg add "$approved_key" /v 'KAMURO Цех' /t REG_BINARY /d 020000000000000000000000 /f >/dev/null

# ---- passive update with the restart, as the updater starts it ---------------
# The program is restarted with the text after /ARGS: here its diagnostic
# run into a folder whose name has a space and Cyrillic, which proves it ran
# with exactly those arguments.
mkdir -p "$work/после перезапуска"
run "$installer" /P /R /ARGS --selftest "$(windows_path "$work/после перезапуска")"
check "passive install exit code" 0 "$?"
check "restarted program's report" "bad: 0" \
    "$(tail -n 1 "$work/после перезапуска/kamuro-selftest.txt" 2>/dev/null | tr -d '\r')"
cmp -s "$staged/$program" "$folder/$program" || fail "the program after the passive install differs from the staged one"
check "one uninstall entry after the update" 1 "$(values "$uninstall_key" | grep -c '^"DisplayName"=')"

# ---- uninstall ---------------------------------------------------------------
run "$folder_windows\\uninstall.exe" /S
check "uninstall exit code" 0 "$?"
[ ! -e "$folder" ] || fail "the program folder is still there: $(ls -A "$folder")"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
check "uninstall entry removed" "" "$(values "$uninstall_key")"
check "autostart value removed, the other kept" '"Another program"="another.exe"' "$(values "$run_key")"
check "autostart mark removed" "" "$(values "$approved_key")"
check "state folder kept" "{}" "$(cat "$state_folder/link.json" 2>/dev/null)"

finish "installed, ran, updated passively with the restart, uninstalled"
