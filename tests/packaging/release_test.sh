#!/usr/bin/env bash
# A release as the maker makes it and the program meets it: a throw-away
# minisign key, scripts/release over this build, portal-sim serving the
# release folder as the update server, and the program's own update check
# (the real self-updater and update flow in kamuro_update_helper) taking the
# update, checking its signature, putting it in place and restarting into
# it; then the same release with one byte of the program file changed,
# which the check refuses, leaving the installed file as it was.
#   release_test.sh RELEASE_SCRIPT BUILD_DIR PACKAGE_DIR VERSION PORTAL_SIM UPDATE_HELPER PROGRAM
set -u
source "$(dirname "$0")/checks.sh"
release="$1" build="$2" packages="$3" version="$4" portal_sim="$5" helper="$6" program="$7"
deb="$packages/kamuro-cex_${version}_amd64.deb"
next="99.0.0"  # the released version, above the running one
work=$(mktemp -d)
sim=""
trap '[ -z "$sim" ] || { kill -TERM "$sim"; wait "$sim"; } 2>/dev/null; rm -rf "$work"' EXIT

minisign -G -W -p "$work/release.pub" -s "$work/release.key" >/dev/null || { echo "FAIL: minisign -G"; exit 1; }
public_key=$(base64 -w0 "$work/release.pub")
export KAMURO_RELEASE_KEY="$work/release.key"

mkdir -p "$work/release"
"$portal_sim" --updates "$work/release" --port-file "$work/port" >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 1 200); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "FAIL: portal-sim did not start"; cat "$work/sim.log"; exit 1; }
base="http://127.0.0.1:$(cat "$work/port")/kamuro/app/download/cex/"

# A release key that is not the program's is refused before anything is signed.
"$release" --build "$build" --deb "$deb" --version "$next" --base-url "$base" --out "$work/refused" 2>"$work/refused.err"
check "release with a foreign key" 1 "$?"
grep -q "the release key is not the key built into the program" "$work/refused.err" || fail "refusal text: $(cat "$work/refused.err")"
[ ! -e "$work/refused/latest.json" ] || fail "a manifest was written for a refused release"

"$release" --build "$build" --deb "$deb" --version "$next" --base-url "$base" \
    --public-key "$public_key" --out "$work/release" 2>"$work/release.err"
check "release exit code" 0 "$?"
cat "$work/release.err"
linux="kamuro-cex-$next-linux-x86_64"
check "release folder" "$(printf '%s\n' "$linux" "$linux.minisig" "$(basename "$deb")" "$(basename "$deb").minisig" latest.json | sort)" \
    "$(ls "$work/release" | sort)"
cmp -s "$program" "$work/release/$linux" || fail "the released program is not the build's"
for file in "$linux" "$(basename "$deb")"; do
    minisign -V -q -p "$work/release.pub" -m "$work/release/$file" || fail "minisign does not verify $file"
done
manifest="$work/release/latest.json"
grep -q "^  \"version\": \"$next\",\$" "$manifest" || fail "manifest version"
grep -Eq '^  "pub_date": "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z",$' "$manifest" || fail "manifest pub_date"
grep -q "\"url\": \"$base$linux\"" "$manifest" || fail "manifest url of the Linux entry"
cat "$manifest"

# The program's own update check installs it: the installed copy (an older
# build, one byte longer) is replaced by the released file and started again
# with its arguments, here the self-test, which writes its report.
mkdir -p "$work/installed" "$work/selftest"
installed="$work/installed/kamuro-cex"
{ cat "$program"; printf 'x'; } >"$work/old"
install -m 0755 "$work/old" "$installed"
"$helper" "${base}latest.json" "$public_key" "$installed" --selftest "$work/selftest" >"$work/update.out" 2>&1
check "update check, install and restart" 0 "$?"
cmp -s "$installed" "$work/release/$linux" || fail "the installed file is not the released one"
check "the restarted program's self-test" "bad: 0" "$(tail -n 1 "$work/selftest/kamuro-selftest.txt" 2>/dev/null | tr -d '\r')"

# One byte of the released file changed: the same check refuses it.
flip_byte "$work/release/$linux"
install -m 0755 "$work/old" "$installed"
"$helper" "${base}latest.json" "$public_key" "$installed" --selftest "$work/selftest" >"$work/tampered.out" 2>&1
check "update check of a changed file" 1 "$?"
check "refusal" "Подпись файла обновления не сошлась — он не установлен (the installer's signature does not verify)" "$(cat "$work/tampered.out")"
cmp -s "$installed" "$work/old" || fail "the installed file changed although the update was refused"

finish "a signed release is installed by the update check; a changed byte is refused"
