#!/bin/sh
# Starts the print system and adds a virtual PDF printer (CUPS-PDF) for the printing test, where
# this machine allows it; otherwise says why and leaves the test to skip its printer case.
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
pgrep -x cupsd >/dev/null || cupsd || { echo "virtual printer: cupsd did not start"; exit 0; }
i=0
until lpstat -r 2>/dev/null | grep -q "is running"; do
  i=$((i + 1))
  [ "$i" -gt 100 ] && { echo "virtual printer: the scheduler does not answer"; exit 0; }
  sleep 0.1
done
lpstat -p "$name" >/dev/null 2>&1 || lpadmin -p "$name" -v cups-pdf:/ -E -P "$ppd" 2>/dev/null
lpstat -p "$name"
exit 0
