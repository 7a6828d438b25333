#!/usr/bin/env bash
# Writes the seeds of the printer-file targets (printer_file and
# printer_file_parse): small labels printed by our
# own generator (kamuro-tool print) in each language with the profile
# settings that change the commands, plus a few hand-written files that use
# what the generator never writes (inches, ^FH with another indicator,
# several labels and copies).
#
#   fuzz/seeds/make_printer_seeds.sh [BUILD_DIR]   (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
tool="${1:-$root/build}/tools/kamuro_tool/kamuro-tool"
out="$root/fuzz/corpus/printer_file"
layout="$root/fuzz/corpus/layout/seed-every-primitive"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# name|profile members besides the language
profiles=(
  'default|'
  'raster|"raster":true'
  'rotate90|"rotate90":true'
  'rotate180-invert|"rotate180":true,"invert":true'
  'offsets-300dpi|"dpi":300,"offsetX":1.5,"offsetY":-1'
)
for lang in zpl tspl ezpl; do
  for entry in "${profiles[@]}"; do
    name=${entry%%|*}
    profile=${entry#*|}
    echo "{\"lang\":\"$lang\"${profile:+,$profile}}" > "$work/profile.json"
    "$tool" print "$layout" --profile "$work/profile.json" --copies 2 -o "$out/seed-$lang-$name"
  done
done

printf '^XA^PW16^LL2^FO0,0^GFA,4,4,2,FFFF:^FS^PQ3^XZ^XA^PW8^LL8^FO0,0^BQN,2,1^FDMM,B0003abc^FS^XZ' \
  > "$out/seed-zpl-tiny-two-labels"
printf '~SD10^XA^PW40^LL20^BY1^FO2,2^FH#^BCN,10,N,N,N,A^FD#5EA#7e^FS^XZ' > "$out/seed-zpl-escaped-barcode"
printf 'SIZE 2 mm,1 mm\r\nCLS\r\nBITMAP 0,0,2,2,0,\xff\x00\xf0\x0f\r\nPRINT 2,3\r\nSIZE 1,1\r\nPRINT 1\r\n' \
  > "$out/seed-tspl-tiny"
printf 'SIZE 4 mm,4 mm\nCLS\nQRCODE 0,0,M,2,M,0,M2,S7,"B0003a\\[L]b"\nBARCODE 0,0,"128",10,0,0,1,1,"A1"\nPRINT 1\n' \
  > "$out/seed-tspl-codes"
printf '^Q2,1\n^W2\n^L\nQ0,0,2,2\n\xff\x00\xf0\x0f\nE\n^P4\n^L\nE\n' > "$out/seed-ezpl-tiny"
# The parse-only target reads the same files.
mkdir -p "$root/fuzz/corpus/printer_file_parse"
cp "$out"/seed-* "$root/fuzz/corpus/printer_file_parse/"
ls "$out" | wc -l
