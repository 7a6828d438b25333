#!/usr/bin/env bash
# The Debian package on this machine, as an administrator uses it:
# `apt-get install ./kamuro-cex_….deb`, the installed program's self-test,
# then `apt-get purge`, after which the machine's package set is what it was
# and none of the package's files is left. Needs root (CI runs as root).
#   deb_install.sh PACKAGE_DIR VERSION
set -u
source "$(dirname "$0")/checks.sh"
deb="$(cd "$1" && pwd)/kamuro-cex_$2_amd64.deb"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing the package needs root (apt-get); run as root to test it"
    exit 77
fi
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }
installed() { dpkg-query -W -f='${Status}' kamuro-cex 2>/dev/null | grep -q 'install ok installed'; }
if installed; then
    echo "FAIL: kamuro-cex is already installed on this machine; this test would remove it."
    echo "      Remove it first: apt-get purge kamuro-cex"
    exit 1
fi

work=$(mktemp -d)
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -q -y -o DPkg::Lock::Timeout=600)
# What is installed: package, architecture, version; states other than
# "not installed" count.
package_set() { dpkg-query -W -f='${db:Status-Abbrev}${Package}:${Architecture} ${Version}\n' | grep -v '^[up]n' | sort; }
added=()
remove_all() {
    [ ${#added[@]} -eq 0 ] || "${apt[@]}" purge "${added[@]}" >"$work/purge.log" 2>&1 ||
        { cat "$work/purge.log"; fail "apt-get purge failed"; }
    added=()
}
trap 'remove_all; rm -rf "$work"' EXIT

package_set >"$work/before"
"${apt[@]}" install --no-install-recommends "$deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "apt-get install failed"; }
package_set >"$work/after"
# The package and whatever apt brought for it (nothing on a machine that
# builds the program): exactly these are purged again.
mapfile -t added < <(comm -13 "$work/before" "$work/after" | sed 's/^...//; s/ .*//')
installed || fail "kamuro-cex is not installed after apt-get install"
dpkg-query -L kamuro-cex >"$work/files" 2>/dev/null

check "installed program on PATH" /usr/bin/kamuro-cex "$(command -v kamuro-cex)"
mkdir -p "$work/selftest"
(cd "$work" && kamuro-cex --selftest "$work/selftest") >"$work/selftest.out" 2>&1
check "self-test exit code" 0 "$?"
cat "$work/selftest.out"
check "self-test verdict" "bad: 0" "$(tail -n 1 "$work/selftest/kamuro-selftest.txt" 2>/dev/null | tr -d '\r')"
# The printer commands ran the installed print step: CUPS's own answer
# (the queue is not found, or no scheduler runs), not a step that is missing.
grep -Eq '^print to nothing refused: (принтер «KAMURO no such printer» не найден|the print service \(CUPS\) is not running): ' \
    "$work/selftest.out" || fail "the self-test's print did not reach the print step: $(grep '^print' "$work/selftest.out")"
check "kamuro-tool runs" $'104 13 33 17 28 106\n68' "$(kamuro-tool code128 -- -A1 2>&1)"

remove_all
package_set >"$work/removed"
check "package set as before" "" "$(diff "$work/before" "$work/removed")"
left=()
while IFS= read -r path; do
    [ -e "$path" ] && [ ! -d "$path" ] && left+=("$path")
done <"$work/files"
check "files left behind" "" "${left[*]}"
[ ! -e /usr/share/doc/kamuro-cex ] || fail "/usr/share/doc/kamuro-cex is still there"
finish "installed with apt-get, self-tested, purged without a trace"
