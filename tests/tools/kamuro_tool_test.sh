#!/usr/bin/env bash
# kamuro-tool as a user runs it: exit codes, output files and texts.
set -u
tool="$KAMURO_TOOL"
data="$KAMURO_TEST_DATA"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check NAME EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

# run ARGS...: sets out, err, rc
run() {
    out=$("$tool" "$@" 2>"$work/stderr"); rc=$?
    err=$(cat "$work/stderr")
}

# run_with_input FILE ARGS...: run with FILE on standard input
run_with_input() {
    local input="$1"; shift
    out=$("$tool" "$@" <"$input" 2>"$work/stderr"); rc=$?
    err=$(cat "$work/stderr")
}

# raster: binary PBM with the header and whole-byte rows
run raster "$data/part_label_58x40.json" -o "$work/label.pbm"
check "raster exit" 0 "$rc"
check "raster header" "P4 464 320" "$(head -c 11 "$work/label.pbm" | tr '\n' ' ' | sed 's/ $//')"
check "raster size" $((11 + 58 * 320)) "$(stat -c %s "$work/label.pbm")"

run raster "$data/part_label_58x40.json" --dpi 300 -o "$work/label300.pbm"
check "raster 300 dpi header" "P4 696 480" "$(head -c 11 "$work/label300.pbm" | tr '\n' ' ' | sed 's/ $//')"

run raster "$data/part_label_58x40.json" --no-codes -o "$work/nocodes.pbm"
check "no-codes exit" 0 "$rc"
if cmp -s "$work/label.pbm" "$work/nocodes.pbm"; then
    echo "FAIL --no-codes left the codes in"; failures=$((failures + 1))
fi

# code128: values, then the module count
run code128 "0000x000x1"
check "code128 values" $'105 0 0 100 88 16 16 16 88 17 48 106\n134' "$out"
run code128 "Шкаф"
check "code128 refuses" "1|error: code128: only printable ASCII" "$rc|$err"

# "--" ends the options: what follows is a value, also when it begins with "-"
run code128 -- -A1
check "code128 after --" $'0|104 13 33 17 28 106\n68' "$rc|$out"
run code128 -A1
check "option before --" "1|error: unknown option -A1" "$rc|$err"
run measure -- 10 --bold
# the regular face's "--bold": 2 x 739 + 1300 + 1253 + 569 + 1300 of 2048
check "flag after -- is text" "0|28.80859375" "$rc|$out"

# measure: width in mm from the font's advance widths (H: 1540, bold 1714 of 2048)
run measure 10 H
check "measure" "7.51953125" "$out"
run measure 10 H --bold
check "measure bold" "8.369140625" "$out"

# failures reach the user as "error: <message>" with exit 1
printf '{"h": 40, "prims": []}' > "$work/bad.json"
run raster "$work/bad.json" -o "$work/bad.pbm"
check "bad layout" "1|error: layout: missing key \`w\`" "$rc|$err"
printf '{"w": 58,' > "$work/broken.json"
run raster "$work/broken.json" -o "$work/bad.pbm"
check "broken json" "1|error: layout: not valid JSON: parse error at line 1, column 10: syntax error while parsing object key - unexpected end of input; expected string literal" "$rc|$err"
run raster "$work/missing.json" -o "$work/bad.pbm"
check "missing file" "1|error: cannot read $work/missing.json" "$rc|$err"
run raster "$data/part_label_58x40.json"
check "missing -o" "1|error: usage: kamuro-tool raster LAYOUT.json [--dpi 203|300] [--no-codes] -o OUT.pbm" "$rc|$err"
run measure ten H
check "bad size" "1|error: SIZE must be a number, got \"ten\"" "$rc|$err"

# test-label: the layout JSON of the printer test label
run test-label --size 100x70 --code TEST42 -o "$work/test.json"
check "test-label exit" 0 "$rc"
check "test-label size" '"w":100,"h":70' "$(head -c 15 "$work/test.json" | cut -c2-)"
grep -q '"data":"TEST42"' "$work/test.json" || { echo "FAIL test-label code"; failures=$((failures + 1)); }

# print, then preview: the summary as the preview shows it, one PBM per label
printf '[%s,%s]' "$(cat "$work/test.json")" "$(cat "$data/part_label_58x40.json")" > "$work/two.json"
printf '{"lang": "zpl", "darkness": 20}' > "$work/zpl.json"
run print "$work/two.json" --profile "$work/zpl.json" --copies 3 -o "$work/two.zpl"
check "print exit" 0 "$rc"
check "print darkness clamped" "~SD30" "$(head -n 1 "$work/two.zpl")"
run preview "$work/two.zpl" -o "$work/preview"
check "preview summary" "ZPL · 2 этикетки · копий: 3, 3 · 800×560 точек (100×70 мм)" "$out"
check "preview images" "label-1.pbm label-2.pbm" "$(ls "$work/preview" | tr '\n' ' ' | sed 's/ $//')"
check "preview image header" "P4 464 320" "$(head -c 11 "$work/preview/label-2.pbm" | tr '\n' ' ' | sed 's/ $//')"
printf '{"lang": "tspl"}' > "$work/tspl.json"
run print "$data/part_label_58x40.json" --profile "$work/tspl.json" -o "$work/one.tspl"
run preview "$work/one.tspl" --dpi 300
check "preview at 300 dpi" "TSPL · 1 этикетка · 696×480 точек (58×40 мм)" "$out"
printf 'hello\n' > "$work/hello.txt"
run preview "$work/hello.txt"
check "preview refuses" "1|error: Не получилось прочитать файл: это не ZPL / TSPL / EZPL" "$rc|$err"

# pdf: a document that qpdf accepts, when qpdf is here
run pdf "$work/two.json" --pages a4 --title "Заказ 153" -o "$work/two.pdf"
check "pdf exit" 0 "$rc"
check "pdf header" "%PDF-" "$(head -c 5 "$work/two.pdf")"
if command -v qpdf >/dev/null; then
    qpdf --check "$work/two.pdf" >/dev/null || { echo "FAIL qpdf --check"; failures=$((failures + 1)); }
fi

# host: one host command with this machine's services, state in a test folder
export KAMURO_DATA_DIR="$work/data"
run host state_write '{"name": "journal", "text": "[1]"}'
check "host state_write" "0|null" "$rc|$out"
run host state_read '{"name": "journal"}'
check "host state_read" '"[1]"' "$out"
check "host data folder mode" "700" "$(stat -c %a "$work/data")"
run host write_file "{\"dir\": \"$work\", \"name\": \"a.nc\", \"data\": \"aGVsbG8=\"}"
check "host write_file" "\"$work/a.nc\"|hello" "$out|$(cat "$work/a.nc")"
run host write_file "{\"dir\": \"$work\", \"name\": \"b.nc\"}"
check "host refuses" "1|error: invalid args \`data\` for command \`write_file\`: missing field \`data\`" "$rc|$err"
# "-" reads the arguments from standard input: a print job's Base64 is
# larger than the system takes as one argument (128 KB on Linux)
seq 1 30000 > "$work/job.prn"
printf '{"dir": "%s", "name": "big.prn", "data": "%s"}' "$work" "$(base64 -w0 "$work/job.prn")" > "$work/job.json"
check "stdin job above one argument's limit" 1 "$(( $(stat -c %s "$work/job.json") > 131072 ))"
run_with_input "$work/job.json" host write_file -
check "host write_file from stdin" "0|\"$work/big.prn\"" "$rc|$out"
cmp -s "$work/job.prn" "$work/big.prn" || { echo "FAIL stdin job bytes differ"; failures=$((failures + 1)); }
printf '{"name": "journal"}' > "$work/read.json"
run_with_input "$work/read.json" host state_read -
check "host state_read from stdin" '0|"[1]"' "$rc|$out"
printf '{"name": ' > "$work/cut.json"
run_with_input "$work/cut.json" host state_read -
check "host stdin not JSON" "1|error: arguments: not valid JSON: parse error at line 1, column 10: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal" "$rc|$err"
run host no_such_command
check "host unknown" "1|error: unknown command \`no_such_command\`" "$rc|$err"
unset KAMURO_DATA_DIR

# status: a stand-in network printer of each language in a state, asked
# through this machine's services; silence and refusal read as not answering
for case in "tspl paper-out Кончились наклейки" "zpl ready Готов" "ezpl head-open Открыта крышка или печатающая головка" "zpl silent Не отвечает"; do
    read -r lang state words <<<"$case"
    rm -f "$work/printer.port"
    "$PRINTER_SIM" --language "$lang" --state "$state" --port-file "$work/printer.port" </dev/null >/dev/null 2>&1 &
    sim=$!
    for _ in $(seq 100); do [ -s "$work/printer.port" ] && break; sleep 0.05; done
    run status --tcp "127.0.0.1:$(cat "$work/printer.port")" --lang "$lang"
    check "status $lang $state" "0|$words" "$rc|${out%% (*}"
    kill "$sim"; wait "$sim" 2>/dev/null || true
done
run status --tcp "127.0.0.1:1" --lang zpl
check "status refused" "0|Не отвечает" "$rc|${out%% (*}"
run status --tcp "127.0.0.1:x"
check "status bad address" "1|error: --tcp needs HOST[:PORT]" "$rc|$err"
run status
check "status usage" "1|error: usage: kamuro-tool status --tcp HOST[:PORT] [--lang zpl|tspl|ezpl] | --spooler NAME" "$rc|$err"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all kamuro-tool checks passed"
