# Shared by the packaging tests (sourced): counted checks and the closing line.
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
