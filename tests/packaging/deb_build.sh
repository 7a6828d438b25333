#!/usr/bin/env bash
# Builds the Debian package from this build with CPack, as `make package`
# does, into OUT (the package tests' shared fixture).
#   deb_build.sh BUILD_DIR OUT
set -eu
build="$1" out="$2"
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
ls "$out"/kamuro-cex_*_amd64.deb
