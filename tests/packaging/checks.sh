# Shared by the packaging tests and the Windows program's tests under Wine
# (sourced): counted checks, the closing line, waiting, a Wine prefix.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # check NAME EXPECTED ACTUAL
    [ "$2" == "$3" ] || { printf 'FAIL: %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"; failures=$((failures + 1)); }
}
finish() {  # finish SUCCESS_TEXT: exit 1 when a check failed
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "OK: $1"
}
flip_byte() {  # flip_byte FILE: changes the byte in the middle of FILE
    local size byte
    size=$(stat -c %s "$1")
    byte=$(od -An -tu1 -j $((size / 2)) -N1 "$1" | tr -d ' ')
    printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
        dd of="$1" bs=1 seek=$((size / 2)) conv=notrunc status=none
}
eventually() {  # eventually SECONDS COMMAND...: polls COMMAND every half second until it succeeds
    local limit=$(($(date +%s) + $1))
    shift
    until "$@"; do
        [ "$(date +%s)" -lt "$limit" ] || return 1
        sleep 0.5
    done
}
use_wine_prefix() {  # use_wine_prefix WORK: a Wine prefix of the test's own in WORK, made anew
    export WINEPREFIX="$1/wine-prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
    # No Mono or Gecko prompts when the prefix is made; no menu entries or
    # file associations written into this machine's desktop.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    rm -rf "$1"
    mkdir -p "$1"
}
