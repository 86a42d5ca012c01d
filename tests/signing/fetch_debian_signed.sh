#!/usr/bin/env bash
# Real signed PE files that no one here made: Debian's Secure Boot signed EFI
# binaries and kernel, and their root, fetched with `apt-get download` and
# unpacked with `dpkg-deb -x` (nothing is installed):
#   tests/signing/fetch_debian_signed.sh CACHEDIR [DEBSDIR]
# Every package is pinned by version and SHA-256 (below), checked whenever
# the cache is made. Packages already in DEBSDIR (default CACHEDIR/debs;
# builds may share one) are not fetched again; the rest of CACHEDIR is made
# anew from them. The time of the last download is kept beside them
# (DEBSDIR/fetched-at, Unix seconds): the files are judged as of that time,
# so that verdicts do not change as certificates expire. Needs apt-get (with
# a Debian mirror that still serves the pinned versions on the first run),
# dpkg-deb, openssl, osslsigncode and python3.
#
# Made in CACHEDIR:
#   files/NAME          the signed files, each signed with SHA-256 by a
#                       "Debian Secure Boot Signer 2022 - ..." certificate that
#                       the signature carries, issued by the CA below:
#     fbx64.efi, mmx64.efi       shim-helpers-amd64-signed
#     grubx64.efi, gcdx64.efi,
#     grubnetx64.efi             grub-efi-amd64-signed
#     fwupdx64.efi               fwupd-amd64-signed
#     vmlinuz                    linux-image-6.1.0-58-amd64 (the signed
#                                kernel package)
#   debian-ca.der, debian-ca.pem
#                       the root: "Debian Secure Boot CA", the vendor
#                       certificate that Debian's shim carries in its
#                       .vendor_cert section (shimx64.efi of shim-signed;
#                       shim itself is signed by another vendor's CA and is
#                       not in files/)
#   files.txt           the names above, one a line
#   osslsigncode.tsv    file, ok|failed and the last lines of
#                       `osslsigncode verify -CAfile debian-ca.pem -time FETCHTIME`
#   fetch-time.txt      FETCHTIME: when the packages were fetched, Unix
#                       seconds, the time the tests verify at
#   versions.txt        the package versions used
set -euo pipefail

cache=${1:?usage: fetch_debian_signed.sh CACHEDIR [DEBSDIR]}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
debs=${2:-$cache/debs}
mkdir -p "$debs"
debs=$(cd "$debs" && pwd)

# package, version, SHA-256 of the .deb.
pins=(
  "shim-signed 1.51~1+deb12u1+16.1-2~deb12u1 c2acf5e559664bbadb7ce5789f9a321f39754a34854d3097b8cc0369df513b3b"
  "shim-helpers-amd64-signed 1+16.1+2~deb12u1 26acac35133946c1642a09f3fda353ee3b849e5fc643fadb97a8dfec9e2b55fb"
  "grub-efi-amd64-signed 1+2.06+13+deb12u2 fbe2b28166a6dca8111bbf6a30d52d4781973c3a0440d8080f901e039b1f83f2"
  "fwupd-amd64-signed 1:1.4+1 a661e04ac81e7e67c81adbe77a63bddb351b658c6e6c50ec88d79e92e140c109"
  "linux-image-6.1.0-58-amd64 6.1.194-1 e5eb7add01e7993adf13dd57842cd1fb0f7fe9d99aa893268bec6adce2de7e55"
)
kernel=linux-image-6.1.0-58-amd64
packages=()

# The .deb of a pin in DEBSDIR whose bytes are the pinned ones, or nothing.
pinned_deb() {  # package, sha256
  local deb
  for deb in "$debs/$1"_*.deb; do
    [[ -s $deb && $(sha256sum "$deb" | cut -d' ' -f1) == "$2" ]] && { echo "$deb"; return; }
  done
  return 0  # nothing found is an answer, not a failure (the script runs under set -e)
}

cd "$debs"
fetched=0
declare -A debfile
for pin in "${pins[@]}"; do
  read -r package version sha256 <<< "$pin"
  packages+=("$package")
  deb=$(pinned_deb "$package" "$sha256")
  if [[ -z $deb ]]; then
    # apt-get warns when its sandbox user cannot write here; the download
    # works all the same.
    apt-get download "$package=$version" 2>&1 | grep -v '^W: Download is performed unsandboxed' >&2 || true
    deb=$(pinned_deb "$package" "$sha256")
    [[ -n $deb ]] || { echo "fetch_debian_signed.sh: cannot download $package $version with its" \
      "pinned SHA-256 (a mirror that no longer serves it: pin what it serves)" >&2; exit 1; }
    fetched=1
  fi
  debfile[$package]=$deb
done
if ((fetched)) || [[ ! -s $debs/fetched-at ]]; then
  date -u +%s > "$debs/fetched-at"
fi

cd "$cache"
rm -rf unpacked files
mkdir -p unpacked files
: > versions.txt
for package in "${packages[@]}"; do
  deb=${debfile[$package]}
  dpkg-deb -x "$deb" "unpacked/$package"
  printf '%s\t%s\n' "$package" "$(dpkg-deb -f "$deb" Version)" >> versions.txt
done

take() {  # path inside unpacked/, name in files/
  cp "unpacked/$1" "files/$2"
}
take shim-helpers-amd64-signed/usr/lib/shim/fbx64.efi.signed fbx64.efi
take shim-helpers-amd64-signed/usr/lib/shim/mmx64.efi.signed mmx64.efi
grub=grub-efi-amd64-signed/usr/lib/grub/x86_64-efi-signed
take "$grub/grubx64.efi.signed" grubx64.efi
take "$grub/gcdx64.efi.signed" gcdx64.efi
take "$grub/grubnetx64.efi.signed" grubnetx64.efi
take fwupd-amd64-signed/usr/libexec/fwupd/efi/fwupdx64.efi.signed fwupdx64.efi
take "$(cd unpacked && compgen -G "$kernel/boot/vmlinuz-*" | head -n 1)" vmlinuz
(cd files && ls) > files.txt
cp "$debs/fetched-at" fetch-time.txt

# The vendor certificate: the .vendor_cert section begins with four 32-bit
# words (sizes and offsets, from the section's start, of the allowed
# certificate and of the deny list); the certificate is DER. The section's
# name is longer than 8 bytes, so the header holds "/N", an offset into the
# COFF string table that follows the symbol table.
python3 - unpacked/shim-signed/usr/lib/shim/shimx64.efi.signed debian-ca.der <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
lfanew = struct.unpack_from("<I", data, 0x3C)[0]
sections, symbols_at, symbols, optional = struct.unpack_from("<HxxxxIIH", data, lfanew + 6)
strings = symbols_at + 18 * symbols
def section_name(raw):
    raw = raw.rstrip(b"\0")
    if raw.startswith(b"/") and symbols_at:
        at = strings + int(raw[1:])
        return data[at:data.index(b"\0", at)]
    return raw
table = lfanew + 24 + optional
for i in range(sections):
    name, size, _, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
    if section_name(name) == b".vendor_cert":
        cert_size, _, cert_offset, _ = struct.unpack_from("<IIII", data, raw_offset)
        if cert_size == 0 or cert_offset + cert_size > min(size, raw_size):
            sys.exit("vendor certificate out of its section")
        der = data[raw_offset + cert_offset:raw_offset + cert_offset + cert_size]
        if der[0] != 0x30:
            sys.exit("vendor certificate is not DER")
        open(sys.argv[2], "wb").write(der)
        break
else:
    sys.exit("no .vendor_cert section in " + sys.argv[1])
PY
openssl x509 -inform DER -in debian-ca.der -out debian-ca.pem
subject=$(openssl x509 -in debian-ca.pem -noout -subject)
if [[ $subject != *"Debian Secure Boot CA"* ]]; then
  echo "fetch_debian_signed.sh: unexpected vendor certificate: $subject" >&2
  exit 1
fi

{
  printf 'file\tosslsigncode\tlast lines\n'
  while read -r name; do
    if said=$(osslsigncode verify -CAfile debian-ca.pem -time "$(cat fetch-time.txt)" \
        -in "files/$name" 2>&1); then
      verdict=ok
    else
      verdict=failed
    fi
    printf '%s\t%s\t%s\n' "$name" "$verdict" \
      "$(printf '%s\n' "$said" | grep -v '^\s*$' | tail -n 3 | tr '\t\n' '  ')"
  done < files.txt
} > osslsigncode.tsv
rm -rf unpacked
touch stamp
