-- What lets the desktop program run a downloaded installer: the SHA-256 of the published Windows
-- installer (lower-case hexadecimal) and the release key's Ed25519 signature of those 32 bytes
-- (Base64). A row without both is offered in the browser only (docs/releases.md).

alter table public.app_public_settings
  add column windows_installer_sha256 text
    constraint app_public_settings_windows_installer_sha256_form
    check (windows_installer_sha256 ~ '^[0-9a-f]{64}$'),
  add column windows_installer_signature text
    constraint app_public_settings_windows_installer_signature_form
    check (windows_installer_signature ~ '^[A-Za-z0-9+/]{86}==$'),
  -- Published together or not at all: a digest without its signature is no use to anyone.
  add constraint app_public_settings_windows_installer_integrity_pair
    check ((windows_installer_sha256 is null) = (windows_installer_signature is null));

-- The table's grants stay as they were: everyone reads the row, nobody but the operator writes it.
revoke insert, update, delete, truncate on public.app_public_settings from anon, authenticated;
