#!/bin/sh
# Runs the Windows layer's test program under wine, in a prefix of its own kept in the build
# folder (made on the first run) and without a display.
# Usage: run_under_wine.sh WINE PROGRAM PREFIX
set -eu
wine=$1
program=$2
prefix=$3
export WINEPREFIX="$prefix" WINEDEBUG=-all
# No Mono or Gecko to offer while the prefix is made: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$prefix"

# A signed copy of the program and one changed after signing, for the Authenticode check: signed
# with a certificate made for the run.
fixtures=$(dirname "$program")/fixtures
rm -rf "$fixtures"
mkdir -p "$fixtures"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$fixtures/key.pem" -out "$fixtures/cert.pem" -days 2 \
  -subj "/CN=Varnelo test signing" -addext extendedKeyUsage=codeSigning 2>/dev/null
osslsigncode sign -certs "$fixtures/cert.pem" -key "$fixtures/key.pem" -n Varnelo -in "$program" \
  -out "$fixtures/signed.exe" >/dev/null
cp "$fixtures/signed.exe" "$fixtures/changed.exe"
# One byte of the code, inverted.
byte=$(od -An -tu1 -j 4096 -N 1 "$fixtures/changed.exe" | tr -d ' ')
printf "\\$(printf '%03o' $((255 - byte)))" | dd of="$fixtures/changed.exe" bs=1 seek=4096 count=1 conv=notrunc 2>/dev/null
# As the program sees the folder: through wine's drive Z:, the root of this file system.
WINLAYER_FIXTURES="Z:$(echo "$fixtures" | tr / '\\')"
export WINLAYER_FIXTURES

status=0
"$wine" "$program" || status=$?
# The wine server would stay a few seconds after the program and hold the test's output open.
wineserver -k 2>/dev/null || true
exit "$status"
