#!/usr/bin/env bash
# The Debian package as Debian's tools see it: lintian finds no error, the
# files are where the desktop looks for them, the desktop entry and the
# AppStream metainfo validate, the systemd unit verifies, the dependencies
# come from dpkg-shlibdeps.
#   deb_checks.sh PACKAGE_DIR VERSION
set -u
source "$(dirname "$0")/checks.sh"
deb="$1/kamuro-cex_$2_amd64.deb"
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Errors fail; warnings and notes are shown.
lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1 || fail "lintian reports errors"
cat "$work/lintian"

check "files" "$(printf '%s\n' \
    ./usr/bin/kamuro-cex ./usr/bin/kamuro-cex-agent ./usr/bin/kamuro-cups-step ./usr/bin/kamuro-tool \
    ./usr/lib/systemd/user/kamuro-cex.service \
    ./usr/share/applications/ru.kamuro.cex.desktop \
    ./usr/share/doc/kamuro-cex/changelog.gz ./usr/share/doc/kamuro-cex/copyright \
    ./usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/ru.kamuro.cex.png \
    ./usr/share/icons/hicolor/scalable/apps/ru.kamuro.cex.svg \
    ./usr/share/man/man1/kamuro-cex.1.gz ./usr/share/man/man1/kamuro-tool.1.gz \
    ./usr/share/metainfo/ru.kamuro.cex.metainfo.xml | sort)" \
    "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"
check "version" "$2" "$(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6 libqt6network6 libcups2 libsodium23 libharfbuzz-subset0; do
    [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$work/root"
# Only the print step links the CUPS client; the resident agent never maps it.
readelf -d "$work/root/usr/bin/kamuro-cex-agent" | grep -q 'NEEDED.*libcups' && fail "kamuro-cex-agent links libcups"
readelf -d "$work/root/usr/bin/kamuro-cups-step" | grep -q 'NEEDED.*libcups' || fail "kamuro-cups-step does not link libcups"
desktop-file-validate "$work/root/usr/share/applications/ru.kamuro.cex.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/ru.kamuro.cex.metainfo.xml" || fail "appstreamcli validate"
if command -v systemd-analyze >/dev/null; then
    # Verified as installed: ExecStart names the installed program.
    sed "s|/usr/bin/kamuro-cex|$work/root/usr/bin/kamuro-cex|" \
        "$work/root/usr/lib/systemd/user/kamuro-cex.service" >"$work/kamuro-cex.service"
    # A user manager of its own (runtime folder) and the package's manual
    # pages for the unit's Documentation= line.
    mkdir -m 0700 "$work/runtime"
    XDG_RUNTIME_DIR="$work/runtime" MANPATH="$work/root/usr/share/man" \
        systemd-analyze --user verify "$work/kamuro-cex.service" || fail "systemd-analyze verify"
else
    echo "note: systemd-analyze is not installed; the unit is not verified"
fi
finish "lintian-clean, files in place, desktop entry, metainfo and unit valid"
