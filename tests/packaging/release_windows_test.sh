#!/usr/bin/env bash
# The Windows installer in a release: scripts/release with a throw-away key
# gives the manifest its "windows-x86_64-nsis" entry, whose signature is the
# installer's (minisign verifies it) and no longer verifies once one byte of
# the installer changes.
#   release_windows_test.sh RELEASE_SCRIPT INSTALLER VERSION
set -u
source "$(dirname "$0")/checks.sh"
release="$1" installer="$2" version="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
minisign -G -W -p "$work/release.pub" -s "$work/release.key" >/dev/null || { echo "FAIL: minisign -G"; exit 1; }
base="https://updates.example/kamuro/app/download/cex/"

KAMURO_RELEASE_KEY="$work/release.key" "$release" --windows "$installer" --version "$version" \
    --base-url "$base" --public-key "$(base64 -w0 "$work/release.pub")" --out "$work/release"
check "release exit code" 0 "$?"
name="kamuro-cex-setup-$version.exe"
check "release folder" "$(printf '%s\n' "$name" "$name.minisig" latest.json)" "$(ls "$work/release" | sort)"
cmp -s "$installer" "$work/release/$name" || fail "the released installer is not the build's"
# The entry as written: the address and the .minisig text, line ends escaped.
signature=$(sed ':a;N;$!ba;s/\n/\\n/g' "$work/release/$name.minisig")
grep -qF "\"windows-x86_64-nsis\": {" "$work/release/latest.json" || fail "no windows-x86_64-nsis entry"
grep -qF "\"url\": \"$base$name\"," "$work/release/latest.json" || fail "entry url"
grep -qF "\"signature\": \"$signature\"" "$work/release/latest.json" || fail "entry signature"
minisign -V -q -p "$work/release.pub" -m "$work/release/$name" || fail "minisign does not verify the installer"

flip_byte "$work/release/$name"
minisign -V -q -p "$work/release.pub" -m "$work/release/$name" 2>/dev/null && fail "a changed installer still verifies"
finish "the installer is signed into the manifest; a changed byte no longer verifies"
