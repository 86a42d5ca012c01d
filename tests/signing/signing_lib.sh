# shellcheck shell=bash
# The steps every fixture script here takes to make keys and certificates
# and to sign images with them; sourced (bash), run in the folder that holds
# the NAME.key / NAME.pem files named below.
#   . tests/signing/signing_lib.sh

# tv_make_pe SCRIPT DEFAULT: prints $TV_MAKE_PE (the build passes its own) or
# DEFAULT, and fails when that is no program.
tv_make_pe() {
  local make_pe=${TV_MAKE_PE:-$2}
  [ -x "$make_pe" ] || {
    echo "$1: no tv-make-pe at $make_pe (build it or set TV_MAKE_PE)" >&2
    return 1
  }
  echo "$make_pe"
}

# Extension sections for an openssl configuration, written to stdout.
# tv_ca_section NAME [BASIC CONSTRAINTS AFTER CA:true] [AUTHORITY KEY ID]
tv_ca_section() {
  printf '[ %s ]\nbasicConstraints = critical,CA:true%s\n' "$1" "${2:-}"
  printf 'keyUsage = critical,keyCertSign,cRLSign\n'
  printf 'subjectKeyIdentifier = hash\nauthorityKeyIdentifier = %s\n' "${3:-keyid:always}"
}
# tv_signer_section NAME EXTENDED-KEY-USAGE [AUTHORITY KEY ID]
tv_signer_section() {
  printf '[ %s ]\nbasicConstraints = CA:false\nkeyUsage = critical,digitalSignature\n' "$1"
  printf 'extendedKeyUsage = %s\n' "$2"
  printf 'subjectKeyIdentifier = hash\nauthorityKeyIdentifier = %s\n' "${3:-keyid:always}"
}

# tv_key NAME BITS [PUBLIC EXPONENT]: an RSA key in NAME.key (65537 unless
# given).
tv_key() {
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:"$2" \
    ${3:+-pkeyopt rsa_keygen_pubexp:"$3"} -out "$1.key" 2>/dev/null
}

# tv_request NAME CN: a certificate request for NAME.key in NAME.csr; a CN
# that starts with "/" is the whole subject ("/O=.../CN=...").
tv_request() {
  local subject="/CN=$2"
  [[ $2 == /* ]] && subject=$2
  openssl req -new -key "$1.key" -subj "$subject" -out "$1.csr"
}

# tv_self_signed NAME CN: a self-signed CA certificate NAME.pem for NAME.key,
# with the extensions of section "ca" in $OPENSSL_CONF, signed with SHA-1.
tv_self_signed() {
  openssl req -x509 -new -key "$1.key" -sha1 -days 3650 -subj "/CN=$2" -extensions ca \
    -out "$1.pem"
}

# tv_issue NAME CN ISSUER SECTION DIGEST [SERIAL]: NAME.pem for NAME.key with
# subject CN, issued by ISSUER.pem / ISSUER.key with the extensions of
# SECTION in $OPENSSL_CONF ("none": no extensions, a version 1 certificate),
# signed with DIGEST; the serial number is random unless given.
tv_issue() {
  tv_request "$1" "$2"
  local ext=(-extfile "$OPENSSL_CONF" -extensions "$4")
  [[ $4 == none ]] && ext=()
  openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" \
    -set_serial "${6:-0x$(openssl rand -hex 8)}" -"$5" -days 3650 "${ext[@]}" \
    -out "$1.pem" 2>/dev/null
}

# tv_sign OUTPUT IMAGE DIGEST SIGNER [CERTIFICATE...] [-- OSSLSIGNCODE OPTIONS...]
# Signs IMAGE into OUTPUT with SIGNER.key; the signature carries SIGNER.pem
# and each further CERTIFICATE.pem, in that order.
tv_sign() {
  local output=$1 image=$2 digest=$3 signer=$4
  shift 4
  local certs=("$signer.pem") extra=()
  while (($#)); do
    if [[ $1 == -- ]]; then shift; extra=("$@"); break; fi
    certs+=("$1.pem")
    shift
  done
  cat "${certs[@]}" > "$output.chain.pem"
  osslsigncode sign -certs "$output.chain.pem" -key "$signer.key" -h "$digest" \
    "${extra[@]}" -in "$image" -out "$output" >/dev/null
  rm "$output.chain.pem"
}
