#!/bin/sh
# Runs the Windows layer's test program under wine, in a prefix of its own kept in the build
# folder (made on the first run) and without a display. The tools are looked up here, when the
# test runs, so that ones installed since the build was configured count.
# Usage: run_under_wine.sh PROGRAM PREFIX
set -eu
program=$1
prefix=$2

wine=$(command -v wine || command -v wine64 || true)
missing=""
[ -n "$wine" ] || missing="$missing wine"
for tool in wineserver openssl osslsigncode; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
# The compiler only matters while the program is still to be built.
if [ ! -f "$program" ] && ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 \
  && ! command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
  missing="$missing mingw-w64"
fi
if [ -n "$missing" ]; then
  echo "missing:$missing (./dev setup installs them)" >&2
  exit 1
fi
if [ ! -f "$program" ]; then
  echo "$program is not built: build again (cmake --build build) now that mingw-w64 is there" >&2
  exit 1
fi

export WINEPREFIX="$prefix" WINEDEBUG=-all
# No Mono or Gecko to offer while the prefix is made: nothing here needs them.
overrides="mscoree,mshtml="
# Without a sound device wine's audio drivers complain on every start: only the case that plays
# a sound gets them.
quiet="$overrides;winealsa.drv,winepulse.drv,wineoss.drv="
sound_case=sound_played_through_the_system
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
WINEDLLOVERRIDES="$quiet" "$wine" "$program" "--except=$sound_case" || status=$?
WINEDLLOVERRIDES="$overrides" "$wine" "$program" "$sound_case" || status=$?
# The wine server would stay a few seconds after the program and hold the test's output open.
wineserver -k 2>/dev/null || true
exit "$status"
