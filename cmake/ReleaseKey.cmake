# varnelo_check_release_key(<key>): stops the configure step unless <key> is the Base64 of exactly
# 32 bytes (an Ed25519 public key, docs/releases.md): 43 characters and "=". Any other text would
# build a program that trusts no signature without saying so.
function(varnelo_check_release_key key)
  string(STRIP "${key}" stripped)
  string(LENGTH "${stripped}" length)
  if(NOT length EQUAL 44 OR NOT stripped MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
    message(FATAL_ERROR "VARNELO_RELEASE_PUBLIC_KEY is not the Base64 of 32 bytes (43 characters and '='): "
                        "\"${stripped}\". Give the release key's public key as docs/releases.md shows.")
  endif()
endfunction()

# As a script: cmake -DKEY=<key> -P ReleaseKey.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  varnelo_check_release_key("${KEY}")
endif()
