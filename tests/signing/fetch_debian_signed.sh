#!/usr/bin/env bash
# Real signed PE files that no one here made: Debian's Secure Boot signed EFI
# binaries and kernel, and their root, fetched with `apt-get download` and
# unpacked with `dpkg-deb -x` (nothing is installed):
#   tests/signing/fetch_debian_signed.sh CACHEDIR [DEBSDIR]
# Packages already in DEBSDIR (default CACHEDIR/debs; builds may share one)
# are not fetched again; the rest of CACHEDIR is made anew from them. Needs apt-get (with a reachable Debian
# mirror on the first run), dpkg-deb, openssl, osslsigncode and python3.
#
# Made in CACHEDIR:
#   files/NAME          the signed files, each signed with SHA-256 by a
#                       "Debian Secure Boot Signer 2022 - ..." certificate that
#                       the signature carries, issued by the CA below:
#     fbx64.efi, mmx64.efi       shim-helpers-amd64-signed
#     grubx64.efi, gcdx64.efi,
#     grubnetx64.efi             grub-efi-amd64-signed
#     fwupdx64.efi               fwupd-amd64-signed
#     vmlinuz                    the kernel of linux-image-amd64's current
#                                linux-image-*-amd64 (the signed package)
#   debian-ca.der, debian-ca.pem
#                       the root: "Debian Secure Boot CA", the vendor
#                       certificate that Debian's shim carries in its
#                       .vendor_cert section (shimx64.efi of shim-signed;
#                       shim itself is signed by another vendor's CA and is
#                       not in files/)
#   files.txt           the names above, one a line
#   osslsigncode.tsv    file, ok|failed and the last lines of
#                       `osslsigncode verify -CAfile debian-ca.pem`
#   versions.txt        the package versions used
set -euo pipefail

cache=${1:?usage: fetch_debian_signed.sh CACHEDIR [DEBSDIR]}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
debs=${2:-$cache/debs}
mkdir -p "$debs"
debs=$(cd "$debs" && pwd)

# The kernel package that the metapackage points at today.
kernel=$(apt-cache depends linux-image-amd64 2>/dev/null |
  sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -n 1)
if [[ -z $kernel ]]; then
  echo "fetch_debian_signed.sh: no linux-image-*-amd64 package known to apt" >&2
  exit 1
fi
packages=(shim-signed shim-helpers-amd64-signed grub-efi-amd64-signed fwupd-amd64-signed
  "$kernel")

cd "$debs"
for package in "${packages[@]}"; do
  if ! compgen -G "${package}_*.deb" >/dev/null; then
    # apt-get warns when its sandbox user cannot write here; the download
    # works all the same.
    apt-get download "$package" 2>&1 | grep -v '^W: Download is performed unsandboxed' >&2 || true
    compgen -G "${package}_*.deb" >/dev/null ||
      { echo "fetch_debian_signed.sh: cannot download $package" >&2; exit 1; }
  fi
done

cd "$cache"
rm -rf unpacked files
mkdir -p unpacked files
: > versions.txt
for package in "${packages[@]}"; do
  deb=$(compgen -G "$debs/${package}_*.deb" | sort | tail -n 1)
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
    if said=$(osslsigncode verify -CAfile debian-ca.pem -in "files/$name" 2>&1); then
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
