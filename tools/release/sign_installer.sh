#!/bin/sh
# Prints the two values a Windows release publishes in app_public_settings beside its link:
#   windows_installer_sha256     the installer's SHA-256, 64 lower-case hexadecimal digits
#   windows_installer_signature  the release key's Ed25519 signature of those 32 bytes, in Base64
# Usage: tools/release/sign_installer.sh INSTALLER.exe RELEASE_KEY.pem [PUBLIC_KEY_BASE64]
# With the program's built-in public key as third argument, the signature is checked against it
# before anything is printed. docs/releases.md tells the whole release.
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 INSTALLER.exe RELEASE_KEY.pem [PUBLIC_KEY_BASE64]" >&2
  exit 2
fi
installer=$1
key=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl dgst -sha256 -binary "$installer" >"$work/digest"
openssl pkeyutl -sign -rawin -inkey "$key" -in "$work/digest" -out "$work/signature"
if [ $# -ge 3 ]; then
  # The public key as a file: the fixed DER prefix of an Ed25519 SubjectPublicKeyInfo, then the 32 bytes.
  { printf '\060\052\060\005\006\003\053\145\160\003\041\000'; printf '%s' "$3" | base64 -d; } >"$work/public.der"
  openssl pkey -pubin -inform DER -in "$work/public.der" -out "$work/public.pem"
  openssl pkeyutl -verify -pubin -rawin -inkey "$work/public.pem" -in "$work/digest" -sigfile "$work/signature" >/dev/null
fi
printf 'windows_installer_sha256=%s\n' "$(od -An -v -tx1 "$work/digest" | tr -d ' \n')"
printf 'windows_installer_signature=%s\n' "$(base64 -w0 "$work/signature")"
