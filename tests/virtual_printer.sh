#!/bin/sh
# Starts the print system and adds a virtual PDF printer (CUPS-PDF) for the printing test. Without
# CUPS or as another user it says why and leaves the test to skip its printer case; as root, where
# it can set the printer up, a failure fails this fixture instead of turning the test into a skip.
set -u
name=${1:-VarneloPDF}
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null || [ ! -f "$ppd" ]; then
  echo "virtual printer: CUPS or CUPS-PDF is not installed"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "virtual printer: not root, the printers already installed are used"
  exit 0
fi
fail() {
  echo "virtual printer: $1" >&2
  exit 1
}
pgrep -x cupsd >/dev/null || cupsd || fail "cupsd did not start"
i=0
until lpstat -r 2>/dev/null | grep -q "is running"; do
  i=$((i + 1))
  [ "$i" -gt 100 ] && fail "the scheduler does not answer"
  sleep 0.1
done
if ! lpstat -p "$name" >/dev/null 2>&1; then
  lpadmin -p "$name" -v cups-pdf:/ -E -P "$ppd" || fail "lpadmin could not add $name"
fi
lpstat -p "$name" || fail "$name is not listed after it was added"
