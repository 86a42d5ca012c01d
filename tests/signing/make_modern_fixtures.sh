#!/usr/bin/env bash
# Signed images and catalogs for the modern verification profile (SHA-2,
# nested signatures, timestamps, several certificate-table entries), made
# with openssl, osslsigncode and tests/signing/authenticode_edit.py:
#   tests/signing/make_modern_fixtures.sh BASEDIR OUTDIR
# BASEDIR is make_fixtures.sh's output (its pe32.exe and pe64.exe are signed
# here); everything made goes under OUTDIR (old contents replaced).
#
# Certificates (NAME.pem, NAME.der, NAME.key), RSA 2048 unless said
# otherwise, made with `openssl ca` so that validity periods can lie in the
# past. Every one is valid 2015-01-01 to 2045-01-01 unless said otherwise:
#   root           self-signed CA "Torvane Modern Root" (sha256): THE root set
#   stranger-root  self-signed CA "Torvane Stranger Root": in no root set
#   inter384       CA "Torvane SHA-384 Intermediate" by root, sha384WithRSA
#   inter-oiw      CA "Torvane OIW Intermediate" by root, signed under the OIW
#                  identifier 1.3.14.3.2.29 (sha1WithRSASignature)
#   leaf256        "Torvane SHA-256 Signer" by root, sha256WithRSA
#   leaf512        "Torvane SHA-512 Chain Signer" by inter384, sha512WithRSA
#   leaf-sha1      "Torvane SHA-1 Cert Signer" by root, sha1WithRSA
#   leaf-oiw       "Torvane OIW Chain Signer" by inter-oiw, sha1WithRSA
#   leaf-expired   "Torvane Expired Signer" by root, valid 2019-01-01 to
#                  2021-01-01 only
#   leaf-noeku     "Torvane Server Not Signer" by root, sha1WithRSA, extended
#                  key usage serverAuth only
#   leaf-ecdsa     "Torvane ECDSA Signer" by root, P-256 key
#   leaf-stranger  "Torvane Stranger Signer" by stranger-root
#   tsa            "Torvane Test TSA" by root, extended key usage timeStamping
#   tsa-stranger   "Torvane Stranger TSA" by stranger-root, timeStamping
# Chains whose issuers may or may not issue certificates, all signed with
# sha1WithRSA so that CheckFileSign_Own can follow them:
#   forge-ca       CA "Torvane Forge CA" by root, no path length limit
#   forge-signer   "Torvane Forge Code Signer" by forge-ca: an ordinary code
#                  signer (cA FALSE, key usage digitalSignature)
#   forged-ms      "Microsoft Corporation" by forge-signer's key
#   forge-good     "Torvane Forge Good Signer" by forge-ca
#   ca-false       "Torvane CA-False Issuer" by forge-ca: cA FALSE, key usage
#                  keyCertSign
#   no-bc          "Torvane No-Constraints Issuer" by forge-ca: key usage
#                  keyCertSign, no basic constraints
#   no-certsign    "Torvane No-CertSign Issuer" by forge-ca: cA TRUE, key
#                  usage digitalSignature only
#   v1-ca          "Torvane Version-1 Intermediate" by root: version 1, no
#                  extensions
#   path0          CA "Torvane Path-0 CA" by root, pathLenConstraint 0
#   path0-sub      CA "Torvane Path-0 Sub CA" by path0
#   under-NAME     "Torvane Under NAME" by ca-false, no-bc, no-certsign,
#                  v1-ca, path0-sub and path0
#   crit-ca        CA "Torvane Critical-Extension CA" by forge-ca, with an
#                  extension marked critical that no checker knows
#                  (1.3.6.1.4.1.55555.1, a NULL)
#   crit-leaf      "Torvane Critical-Extension Signer" by forge-ca, with the
#                  same extension
#   policy-ca      CA "Torvane Critical-Policy CA" by forge-ca, with a
#                  certificate policies extension marked critical
#   under-crit-ca, under-policy-ca  "Torvane Under NAME" by those two
# Paths with more than one candidate issuer, or none that ends at a root:
#   cross-ca       CA "Torvane Cross CA" by stranger-root (leads nowhere)
#   cross-ca-root  CA "Torvane Cross CA" by root: the same name and key
#   cross-signer   "Torvane Cross Signer" by that key
#   loop-a, loop-b CA "Torvane Loop A" by loop-b's key and CA "Torvane Loop
#                  B" by loop-a's: each issued the other
#   loop-signer    "Torvane Loop Signer" by loop-a
#   long1..long8   CA "Torvane Long N" by root (long1) or long(N-1)
#   long-signer    "Torvane Long Signer" by long8: 9 certificates below root
# Name constraints (critical, as RFC 5280 asks), subjects O=... plus CN:
#   nc-permit      CA "Torvane NC Permit CA" by root, permitted directoryName
#                  O=Torvane Permitted
#   nc-exclude     CA "Torvane NC Exclude CA" by root, excluded directoryName
#                  O=Torvane Excluded
#   nc-dns         CA "Torvane NC DNS CA" by root, permitted dNSName
#                  example.com
#   nc-inside      "O=Torvane Permitted, CN=Torvane NC Inside" by nc-permit
#   nc-outside     "O=Torvane Elsewhere, CN=Torvane NC Outside" by nc-permit
#   nc-excluded    "O=Torvane Excluded, CN=Torvane NC Excluded" by nc-exclude
#   nc-not-excluded "O=Torvane Permitted, CN=Torvane NC Not Excluded" by nc-exclude
#   nc-under-dns   "Torvane NC Under DNS" by nc-dns
# Timestamps are made offline at 2020-01-01 00:00:00 UTC (1577836800), inside
# leaf-expired's validity: RFC 3161 tokens by osslsigncode's -TSA-certs/-TSA-key/
# -TSA-time (attribute 1.3.6.1.4.1.311.3.3.1), PKCS#9 countersignatures
# (1.2.840.113549.1.9.6) by authenticode_edit.py countersign, as osslsigncode
# makes that form only through a timestamp server.
#
# Signed images and the verdicts expected (the same table is written to
# verdicts.tsv, which tests read). modern: the modern profile with `root` as
# the only root; classic: CheckFileSign_Own's answer (1 or 0) with `root` as
# the registry's only root (status word 0 for every image row; the name on 1
# is the signer's CN in upper case); oss: whether `osslsigncode verify -CAfile root.pem
# -TSA-CAfile root.pem` can judge the row as the modern profile does (yes),
# or not (no: the reason follows in the note). What osslsigncode said at build
# time is in osslsigncode.tsv (file, ok|failed, its last lines).
#   file                      image -h      signer(s)                     modern      classic oss
#   sha256.exe                pe32  sha256  leaf256                       verified    0  yes
#   sha384-chain.exe          pe32  sha384  leaf512 (+inter384)           verified    0  yes
#   sha512-64.exe             pe64  sha512  leaf256                       verified    0  yes
#   sha1-sha256cert.exe       pe32  sha1    leaf256                       verified    0  yes
#   sha256-sha1cert.exe       pe32  sha256  leaf-sha1                     verified    0  yes
#   nested.exe                pe32  sha1 + nested sha256: leaf-sha1, leaf256 verified 1 yes
#   nested-stranger-first.exe pe32  sha256 leaf-stranger + nested sha256 leaf256
#                                                                         verified    0  yes
#   expired.exe               pe32  sha256  leaf-expired, no timestamp    failed      0  yes
#   expired-ts.exe            pe32  sha256  leaf-expired, RFC 3161 by tsa verified    0  yes
#   expired-ts-stranger.exe   pe32  sha256  leaf-expired, RFC 3161 by tsa-stranger
#                                                                         failed      0  yes
#   expired-ts-corrupt.exe    pe32  sha256  expired-ts.exe with the token's signature
#                                           altered                       failed      0  yes
#   expired-pkcs9.exe         pe32  sha256  leaf-expired, PKCS#9 by tsa   verified    0  yes
#   expired-pkcs9-stranger.exe pe32 sha256  leaf-expired, PKCS#9 by tsa-stranger
#                                                                         failed      0  yes
#   expired-pkcs9-bare.exe    pe32  sha256  leaf-expired, PKCS#9 by tsa, SHA-1, its RSA
#                                           block the bare digest (no DigestInfo)
#                                                                         verified    0  no
#   expired-pkcs9-bare-long.exe pe32 sha256 the same with the bare SHA-256 digest in
#                                           the block (32 bytes for SHA-1) failed     0  yes
#   expired-ts-sha1.exe       pe32  sha256  expired-ts.exe with the token's signer moved
#                                           to SHA-1 and signed anew      verified    0  yes
#   expired-ts-bare.exe       pe32  sha256  the same signed over the bare digest
#                                                                         failed      0  yes
#   signer-bare.exe           pe32  sha1    leaf-sha1, the signer's RSA block the bare
#                                           digest                        failed      0  yes
#   noeku.exe                 pe32  sha256  leaf-noeku                    failed      0  yes
#   noeku-sha1.exe            pe32  sha1    leaf-noeku (the classic route reads no
#                                           extended key usage)           failed      1  yes
#   oiw-chain.exe             pe32  sha1    leaf-oiw (+inter-oiw)         verified    1  yes
#   ecdsa.exe                 pe32  sha256  leaf-ecdsa                    failed      0  no
#   stranger.exe              pe32  sha256  leaf-stranger                 failed      0  yes
#   tampered.exe              pe32  sha256  sha256.exe with one code byte changed
#                                                                         failed      0  yes
#   two-entries.exe           pe32  entry 1: sha1 by leaf-sha1, entry 2: sha256 by leaf256
#                                                                         verified    1  no
#   two-entries-stranger-first.exe  pe32  entry 1: sha256 by leaf-stranger, entry 2:
#                                           sha256 by leaf256             verified    0  no
#   forged-ms.exe             pe32  sha1    forged-ms (+forge-signer, forge-ca)
#                                                                         failed      0  yes
#   forge-good.exe            pe32  sha1    forge-good (+forge-ca)        verified    1  yes
#   ca-false.exe, no-bc.exe, no-certsign.exe, v1-ca.exe, path0-sub.exe
#                             pe32  sha1    under-NAME (+NAME, and forge-ca or path0
#                                           above it)                     failed      0  yes
#   path0.exe                 pe32  sha1    under-path0 (+path0)          verified    1  yes
#   crit-ca.exe               pe32  sha1    under-crit-ca (+crit-ca, forge-ca)
#                                                                         failed      0  yes
#   crit-leaf.exe             pe32  sha1    crit-leaf (+forge-ca)         failed      0  yes
#   policy-ca.exe             pe32  sha1    under-policy-ca (+policy-ca, forge-ca)
#                                                                         verified    1  yes
# Which certificate signed (RFC 5652, 5.3: issuer Name and serial number, or
# in version 3 the subject key identifier), by edits of the SignerInfo:
#   signer-issuer.exe         forge-good.exe, issuer Name changed        failed      1  yes
#   signer-serial.exe         forge-good.exe, serial number of none      failed      1  yes
#   signer-other-serial.exe   forge-good.exe, forge-ca's serial number   failed      0  yes
#   signer-ski.exe            forge-good.exe, version 3 by key identifier verified   0  no
#   ts-issuer.exe, ts-serial.exe, ts-other-serial.exe (root's serial: names
#                             the root)  expired-ts.exe, the token's signer
#                                                                         failed      0  yes
#   ts-ski.exe                expired-ts.exe, token signer by key identifier
#                                                                         verified    0  yes
#   pkcs9-issuer.exe          expired-pkcs9.exe, the countersignature's issuer
#                                                                         failed      0  yes
#   pkcs9-ski.exe             expired-pkcs9.exe, countersigner by key identifier
#                                                                         verified    0  no
# Paths (all sha1, so the classic route judges them too):
#   cross-signed.exe          cross-signer (+cross-ca, cross-ca-root, in that order)
#                                                                         verified    0  no
#   duplicate-signer.exe      forge-good.exe with a damaged copy of forge-good first
#                                                                         verified    0  no
#   duplicate-ca.exe          forge-good.exe with a damaged copy of forge-ca first
#                                                                         verified    0  no
#   loop.exe                  loop-signer (+loop-a, loop-b)               failed      0  yes
#   long-path.exe             long-signer (+long8 .. long1)               failed      1  no
#   nc-inside.exe, nc-not-excluded.exe  NAME (+nc-permit / nc-exclude)    verified    0  yes
#   nc-outside.exe, nc-excluded.exe     NAME (+nc-permit / nc-exclude)    failed      0  yes
#   nc-dns.exe                nc-under-dns (+nc-dns)                      failed      0  no
# Lengths that run past the element holding them (authenticode_edit.py overrun):
#   overrun-certificate.exe   forge-good.exe, in forge-good's extensions (put first)
#                                                                         failed      0  yes
#   overrun-attributes.exe    forge-good.exe, in the authenticated attributes (no
#                             digest reported: the signature does not read) failed   0  yes
#   overrun-token.exe         expired-ts.exe, in the token's TSTInfo      failed      0  yes
# The classic route keeps its rule (the first certificate with the serial
# number, else the end of the issuer run; the first issuer named): it
# verifies signer-issuer and signer-serial by forge-good, whose name it
# delivers; it reads no version 3 signer, no name constraints, and no path
# but the first.
# Notes: ecdsa.exe: osslsigncode verifies ECDSA, the modern profile reports it
# as not supported. The reason column of verdicts.tsv holds words the modern
# report must contain for the row (in a signature's reason or timestamp).
# expired-pkcs9-bare.exe: osslsigncode takes an RSA block only with its
# DigestInfo ("bad signature"); the modern profile also takes the bare
# digest in a PKCS#9 countersignature, as the platform's verifier does, and
# in nothing else (the token and signer rows). two-entries*.exe: osslsigncode refuses a certificate table
# of more than one entry ("Corrupted attribute certificate table").
# oiw-chain.exe: classic 1: the certificate reader takes the OIW identifier
# as SHA-1 (it answered 0 before that mend). Like the modern profile, osslsigncode
# accepts a file with nested signatures when one of them verifies.
#
# Catalogs (catalogs/NAME.cat, signed by osslsigncode) list cat32.exe (pe32),
# cat64.exe (pe64) and cat-notes.txt by their image digest (plain digest for
# the text file); cat-unlisted.exe (pe32 with one code byte changed) is in
# none. Each also sits as the only catalog of a system directory tree
# sysdir-NAME/CatRoot/{F750E6C3-38EE-11D1-85E5-00C04FC295EE}/NAME.cat:
#   sha256.cat   SHA-256 members, signed -h sha256 by leaf256
#   sha1.cat     SHA-1 members, signed -h sha1 by leaf-sha1
# Expected: every listed file verified by the modern profile with either
# catalog; classic 1 with sha1.cat only (it never matches SHA-256 members);
# cat-unlisted.exe failed by both. osslsigncode judges all but the text file.
# Catalog rows (catalog, file, modern, classic, oss) are in verdicts.tsv
# too; osslsigncode's word on them (`verify -catalog`) is in osslsigncode.tsv
# under "CATALOG:FILE".
set -euo pipefail

base=${1:?usage: make_modern_fixtures.sh BASEDIR OUTDIR}
out=${2:?usage: make_modern_fixtures.sh BASEDIR OUTDIR}
base=$(cd "$base" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
edit=("python3" "$here/authenticode_edit.py")
# shellcheck source-path=SCRIPTDIR source=signing_lib.sh
. "$here/signing_lib.sh"
rm -rf "$out"
mkdir -p "$out/ca/issued"
cd "$out"
: > ca/index.txt

{
  cat <<'CNF'
[ ca ]
default_ca = tv
[ tv ]
dir = ./ca
database = ./ca/index.txt
new_certs_dir = ./ca/issued
rand_serial = yes
unique_subject = no
policy = any
email_in_dn = no
copy_extensions = none
[ any ]
organizationName = optional
commonName = supplied
[ req ]
distinguished_name = dn
string_mask = utf8only
[ dn ]
CNF
  tv_ca_section v3_root
  tv_ca_section v3_inter ,pathlen:0
  tv_ca_section v3_ca
  tv_signer_section v3_leaf codeSigning
  printf '[ v3_ca_false ]\nbasicConstraints = CA:false\nkeyUsage = keyCertSign,digitalSignature\n'
  printf 'subjectKeyIdentifier = hash\n'
  printf '[ v3_leaf_no_aki ]\nbasicConstraints = CA:false\nkeyUsage = critical,digitalSignature\n'
  printf 'extendedKeyUsage = codeSigning\nsubjectKeyIdentifier = hash\n'
  printf '[ v3_no_bc ]\nkeyUsage = keyCertSign,digitalSignature\nsubjectKeyIdentifier = hash\n'
  printf '[ v3_no_certsign ]\nbasicConstraints = critical,CA:true\n'
  printf 'keyUsage = critical,digitalSignature\nsubjectKeyIdentifier = hash\n'
  tv_signer_section v3_noeku serverAuth
  tv_signer_section v3_tsa critical,timeStamping
  tv_ca_section v3_ca_crit
  printf '1.3.6.1.4.1.55555.1 = critical,ASN1:NULL\n'
  tv_signer_section v3_leaf_crit codeSigning
  printf '1.3.6.1.4.1.55555.1 = critical,ASN1:NULL\n'
  tv_ca_section v3_ca_policy
  printf 'certificatePolicies = critical,1.3.6.1.4.1.55555.2\n'
  tv_ca_section v3_nc_permit
  printf 'nameConstraints = critical,permitted;dirName:nc_permitted\n'
  tv_ca_section v3_nc_exclude
  printf 'nameConstraints = critical,excluded;dirName:nc_excluded\n'
  tv_ca_section v3_nc_dns
  printf 'nameConstraints = critical,permitted;DNS:example.com\n'
  printf '[ nc_permitted ]\nO = Torvane Permitted\n[ nc_excluded ]\nO = Torvane Excluded\n'
} > ca.cnf
export OPENSSL_CONF=$out/ca.cnf

FROM=20150101000000Z UNTIL=20450101000000Z
TS_TIME=1577836800   # 2020-01-01 00:00:00 UTC

key() {  # name, rsa|ec; a key already there is kept (a certificate made anew)
  if [[ -e $1.key ]]; then
    return 0
  elif [[ $2 == ec ]]; then
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key" 2>/dev/null
  else
    tv_key "$1" 2048
  fi
}

# cert: name, CN, issuer ("self" for a root), extensions ("none": version 1),
# digest, [key type],
# [not before], [not after]
cert() {
  key "$1" "${6:-rsa}"
  tv_request "$1" "$2"
  local signer=(-cert "$3.pem" -keyfile "$3.key") ext=(-extensions "$4")
  [[ $3 == self ]] && signer=(-selfsign -keyfile "$1.key")
  [[ $4 == none ]] && ext=()  # a version 1 certificate
  openssl ca -batch -notext -config ca.cnf "${signer[@]}" -in "$1.csr" -out "$1.pem" \
    "${ext[@]}" -md "$5" -startdate "${7:-$FROM}" -enddate "${8:-$UNTIL}" 2>/dev/null
  openssl x509 -in "$1.pem" -outform DER -out "$1.der"
  rm "$1.csr"
}

cert root "Torvane Modern Root" self v3_root sha256
cert stranger-root "Torvane Stranger Root" self v3_root sha256
cert inter384 "Torvane SHA-384 Intermediate" root v3_inter sha384
cert inter-oiw "Torvane OIW Intermediate" root v3_inter sha1
"${edit[@]}" oiw-resign inter-oiw.der root.key inter-oiw.der
openssl x509 -inform DER -in inter-oiw.der -out inter-oiw.pem
cert leaf256 "Torvane SHA-256 Signer" root v3_leaf sha256
cert leaf512 "Torvane SHA-512 Chain Signer" inter384 v3_leaf sha512
cert leaf-sha1 "Torvane SHA-1 Cert Signer" root v3_leaf sha1
cert leaf-oiw "Torvane OIW Chain Signer" inter-oiw v3_leaf sha1
cert leaf-expired "Torvane Expired Signer" root v3_leaf sha256 rsa 20190101000000Z 20210101000000Z
cert leaf-noeku "Torvane Server Not Signer" root v3_noeku sha1
cert leaf-ecdsa "Torvane ECDSA Signer" root v3_leaf sha256 ec
cert leaf-stranger "Torvane Stranger Signer" stranger-root v3_leaf sha256
cert tsa "Torvane Test TSA" root v3_tsa sha256
cert tsa-stranger "Torvane Stranger TSA" stranger-root v3_tsa sha256
cat tsa.pem root.pem > tsa-chain.pem
cert forge-ca "Torvane Forge CA" root v3_ca sha1
cert forge-signer "Torvane Forge Code Signer" forge-ca v3_leaf sha1
cert forged-ms "Microsoft Corporation" forge-signer v3_leaf sha1
cert forge-good "Torvane Forge Good Signer" forge-ca v3_leaf sha1
cert ca-false "Torvane CA-False Issuer" forge-ca v3_ca_false sha1
cert no-bc "Torvane No-Constraints Issuer" forge-ca v3_no_bc sha1
cert no-certsign "Torvane No-CertSign Issuer" forge-ca v3_no_certsign sha1
cert v1-ca "Torvane Version-1 Intermediate" root none sha1
cert path0 "Torvane Path-0 CA" root v3_inter sha1
cert path0-sub "Torvane Path-0 Sub CA" path0 v3_ca sha1
for issuer in ca-false no-bc no-certsign path0-sub path0; do
  cert "under-$issuer" "Torvane Under $issuer" "$issuer" v3_leaf sha1
done
cert under-v1-ca "Torvane Under v1-ca" v1-ca v3_leaf_no_aki sha1  # v1-ca has no key id
cert crit-ca "Torvane Critical-Extension CA" forge-ca v3_ca_crit sha1
cert crit-leaf "Torvane Critical-Extension Signer" forge-ca v3_leaf_crit sha1
cert policy-ca "Torvane Critical-Policy CA" forge-ca v3_ca_policy sha1
for issuer in crit-ca policy-ca; do
  cert "under-$issuer" "Torvane Under $issuer" "$issuer" v3_leaf sha1
done
cat tsa-stranger.pem stranger-root.pem > tsa-stranger-chain.pem
cert cross-ca "Torvane Cross CA" stranger-root v3_ca sha1
cp cross-ca.key cross-ca-root.key
cert cross-ca-root "Torvane Cross CA" root v3_ca sha1
cert cross-signer "Torvane Cross Signer" cross-ca v3_leaf sha1
# loop-b first signs itself, so that loop-a can be issued by its key; then
# loop-b is issued anew by loop-a.
cert loop-b "Torvane Loop B" self v3_ca sha1
cert loop-a "Torvane Loop A" loop-b v3_ca sha1
cert loop-b "Torvane Loop B" loop-a v3_ca sha1
cert loop-signer "Torvane Loop Signer" loop-a v3_leaf sha1
previous=root
for n in 1 2 3 4 5 6 7 8; do
  cert "long$n" "Torvane Long $n" "$previous" v3_ca sha1
  previous=long$n
done
cert long-signer "Torvane Long Signer" long8 v3_leaf sha1
cert nc-permit "Torvane NC Permit CA" root v3_nc_permit sha1
cert nc-exclude "Torvane NC Exclude CA" root v3_nc_exclude sha1
cert nc-dns "Torvane NC DNS CA" root v3_nc_dns sha1
cert nc-inside "/O=Torvane Permitted/CN=Torvane NC Inside" nc-permit v3_leaf sha1
cert nc-outside "/O=Torvane Elsewhere/CN=Torvane NC Outside" nc-permit v3_leaf sha1
cert nc-excluded "/O=Torvane Excluded/CN=Torvane NC Excluded" nc-exclude v3_leaf sha1
cert nc-not-excluded "/O=Torvane Permitted/CN=Torvane NC Not Excluded" nc-exclude v3_leaf sha1
cert nc-under-dns "Torvane NC Under DNS" nc-dns v3_leaf sha1

cp "$base/pe32.exe" "$base/pe64.exe" .

with_tsa() {  # the osslsigncode options of an offline RFC 3161 timestamp by $1
  echo -TSA-certs "$1-chain.pem" -TSA-key "$1.key" -TSA-time "$TS_TIME"
}

tv_sign sha256.exe pe32.exe sha256 leaf256
tv_sign sha384-chain.exe pe32.exe sha384 leaf512 inter384
tv_sign sha512-64.exe pe64.exe sha512 leaf256
tv_sign sha1-sha256cert.exe pe32.exe sha1 leaf256
tv_sign sha256-sha1cert.exe pe32.exe sha256 leaf-sha1
tv_sign nested.tmp pe32.exe sha1 leaf-sha1
tv_sign nested.exe nested.tmp sha256 leaf256 -- -nest
tv_sign nested-stranger.tmp pe32.exe sha256 leaf-stranger
tv_sign nested-stranger-first.exe nested-stranger.tmp sha256 leaf256 -- -nest
tv_sign expired.exe pe32.exe sha256 leaf-expired -- -time "$TS_TIME"
# shellcheck disable=SC2046  # the options are words by design
tv_sign expired-ts.exe pe32.exe sha256 leaf-expired -- -time "$TS_TIME" $(with_tsa tsa)
# shellcheck disable=SC2046
tv_sign expired-ts-stranger.exe pe32.exe sha256 leaf-expired -- -time "$TS_TIME" \
  $(with_tsa tsa-stranger)
"${edit[@]}" corrupt-timestamp expired-ts.exe expired-ts-corrupt.exe
"${edit[@]}" countersign expired.exe tsa.pem tsa.key "$TS_TIME" expired-pkcs9.exe
"${edit[@]}" countersign expired.exe tsa-stranger.pem tsa-stranger.key "$TS_TIME" \
  expired-pkcs9-stranger.exe
"${edit[@]}" countersign expired.exe tsa.pem tsa.key "$TS_TIME" expired-pkcs9-bare.exe bare
"${edit[@]}" countersign expired.exe tsa.pem tsa.key "$TS_TIME" expired-pkcs9-bare-long.exe \
  bare-wrong-length
"${edit[@]}" resign-token expired-ts.exe tsa.key digestinfo expired-ts-sha1.exe
"${edit[@]}" resign-token expired-ts.exe tsa.key bare expired-ts-bare.exe
tv_sign signer-bare.tmp pe32.exe sha1 leaf-sha1
"${edit[@]}" bare-signer signer-bare.tmp leaf-sha1.key signer-bare.exe
tv_sign noeku.exe pe32.exe sha256 leaf-noeku
tv_sign noeku-sha1.exe pe32.exe sha1 leaf-noeku
tv_sign oiw-chain.exe pe32.exe sha1 leaf-oiw inter-oiw
tv_sign ecdsa.exe pe32.exe sha256 leaf-ecdsa
tv_sign stranger.exe pe32.exe sha256 leaf-stranger
# One byte of the code section (file offset 0x200) changed after signing.
cp sha256.exe tampered.exe
printf '\x90' | dd of=tampered.exe bs=1 seek=$((0x201)) conv=notrunc status=none
tv_sign two-entries.tmp pe32.exe sha1 leaf-sha1
"${edit[@]}" add-entry two-entries.tmp sha256.exe two-entries.exe
"${edit[@]}" add-entry stranger.exe sha256.exe two-entries-stranger-first.exe
tv_sign forged-ms.exe pe32.exe sha1 forged-ms forge-signer forge-ca
tv_sign forge-good.exe pe32.exe sha1 forge-good forge-ca
for issuer in ca-false no-bc no-certsign; do
  tv_sign "$issuer.exe" pe32.exe sha1 "under-$issuer" "$issuer" forge-ca
done
tv_sign v1-ca.exe pe32.exe sha1 under-v1-ca v1-ca
tv_sign path0-sub.exe pe32.exe sha1 under-path0-sub path0-sub path0
tv_sign path0.exe pe32.exe sha1 under-path0 path0
tv_sign crit-ca.exe pe32.exe sha1 under-crit-ca crit-ca forge-ca
tv_sign crit-leaf.exe pe32.exe sha1 crit-leaf forge-ca
tv_sign policy-ca.exe pe32.exe sha1 under-policy-ca policy-ca forge-ca
# Signer identification: the SignerInfo of forge-good.exe, of expired-ts.exe's
# token and of expired-pkcs9.exe's countersignature naming its signer
# otherwise (no signature covers those bytes).
for how in issuer serial; do
  "${edit[@]}" signer-id forge-good.exe signer "$how" "signer-$how.exe"
  "${edit[@]}" signer-id expired-ts.exe token "$how" "ts-$how.exe"
done
"${edit[@]}" signer-id forge-good.exe signer serial-of:forge-ca.der signer-other-serial.exe
"${edit[@]}" signer-id forge-good.exe signer ski:forge-good.der signer-ski.exe
"${edit[@]}" signer-id expired-ts.exe token serial-of:root.der ts-other-serial.exe
"${edit[@]}" signer-id expired-ts.exe token ski:tsa.der ts-ski.exe
"${edit[@]}" signer-id expired-pkcs9.exe countersignature issuer pkcs9-issuer.exe
"${edit[@]}" signer-id expired-pkcs9.exe countersignature ski:tsa.der pkcs9-ski.exe
# Paths: two issuers of one name, damaged copies first, a loop, a long path.
# The signing tool sorts the certificates; the edits put the dead end, or
# the damaged copy, first.
tv_sign cross-signed.tmp pe32.exe sha1 cross-signer cross-ca cross-ca-root
"${edit[@]}" order-certs cross-signed.tmp cross-signed.exe cross-signer.der cross-ca.der \
  cross-ca-root.der
"${edit[@]}" order-certs forge-good.exe forge-good.tmp forge-good.der forge-ca.der
"${edit[@]}" duplicate-cert forge-good.tmp forge-good.der duplicate-signer.exe
"${edit[@]}" duplicate-cert forge-good.tmp forge-ca.der duplicate-ca.exe
tv_sign loop.exe pe32.exe sha1 loop-signer loop-a loop-b
tv_sign long-path.exe pe32.exe sha1 long-signer long8 long7 long6 long5 long4 long3 long2 long1
for name in nc-inside nc-outside; do tv_sign "$name.exe" pe32.exe sha1 "$name" nc-permit; done
for name in nc-excluded nc-not-excluded; do tv_sign "$name.exe" pe32.exe sha1 "$name" nc-exclude; done
tv_sign nc-dns.exe pe32.exe sha1 nc-under-dns nc-dns
# Lengths that run past their parent, outer lengths unchanged.
"${edit[@]}" overrun forge-good.tmp certificate overrun-certificate.exe
"${edit[@]}" overrun forge-good.exe attributes overrun-attributes.exe
"${edit[@]}" overrun expired-ts.exe token overrun-token.exe
rm -f ./*.tmp

# Catalogs.
cp pe32.exe cat32.exe
cp pe64.exe cat64.exe
printf 'Listed by its plain digest: no PE image.\r\n' > cat-notes.txt
cp pe32.exe cat-unlisted.exe
printf '\x90' | dd of=cat-unlisted.exe bs=1 seek=$((0x201)) conv=notrunc status=none
mkdir -p catalogs
catalog() {  # name, digest, signer
  "${edit[@]}" catalog "catalogs/$1.unsigned" "$2" cat32.exe cat64.exe cat-notes.txt
  tv_sign "catalogs/$1.cat" "catalogs/$1.unsigned" "$2" "$3"
  rm "catalogs/$1.unsigned"
  local folder="sysdir-$1/CatRoot/{F750E6C3-38EE-11D1-85E5-00C04FC295EE}"
  mkdir -p "$folder"
  cp "catalogs/$1.cat" "$folder/"
}
catalog sha256 sha256 leaf256
catalog sha1 sha1 leaf-sha1

# The verdict table (see above), tab-separated. signatures: each signature
# the modern profile should report, in file order (entries, and nested
# signatures after their primary), as DIGEST:verified|failed|unsupported,
# with @UNIXTIME when a verified timestamp gives the signing time; "-" for
# a file without one; "~bare" after the time marks a timestamp that is a
# countersignature over the bare digest. classic_status and classic_name are the status word
# and the name CheckFileSign_Own gives (SIGN_STATUS_CATALOG = 1,
# SIGN_STATUS_NOT_SIGNED = 4; the name on 1 only).
{
  printf 'kind\tfile\tcatalog\tmodern\tsignatures\tclassic\tclassic_status\tclassic_name\toss\tnote'
  printf '\treason\n'
  row() {  # file, modern, signatures, classic, status, name, oss, note, [reason]
    printf 'image\t%s\t-\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" \
      "${9:-}"
  }
  row sha256.exe verified "sha256:verified" 0 0 "" yes ""
  row sha384-chain.exe verified "sha384:verified" 0 0 "" yes ""
  row sha512-64.exe verified "sha512:verified" 0 0 "" yes ""
  row sha1-sha256cert.exe verified "sha1:verified" 0 0 "" yes ""
  row sha256-sha1cert.exe verified "sha256:verified" 0 0 "" yes ""
  row nested.exe verified "sha1:verified sha256:verified" 1 0 "TORVANE SHA-1 CERT SIGNER" yes ""
  row nested-stranger-first.exe verified "sha256:failed sha256:verified" 0 0 "" yes ""
  row expired.exe failed "sha256:failed" 0 0 "" yes ""
  row expired-ts.exe verified "sha256:verified@$TS_TIME" 0 0 "" yes ""
  row expired-ts-stranger.exe failed "sha256:failed" 0 0 "" yes ""
  row expired-ts-corrupt.exe failed "sha256:failed" 0 0 "" yes ""
  row expired-pkcs9.exe verified "sha256:verified@$TS_TIME" 0 0 "" yes ""
  row expired-pkcs9-stranger.exe failed "sha256:failed" 0 0 "" yes ""
  row expired-pkcs9-bare.exe verified "sha256:verified@$TS_TIME~bare" 0 0 "" no \
    "osslsigncode takes an RSA block only with its DigestInfo (bad signature); the modern profile also takes a countersignature over the bare digest"
  row expired-pkcs9-bare-long.exe failed "sha256:failed" 0 0 "" yes ""
  row expired-ts-sha1.exe verified "sha256:verified@$TS_TIME" 0 0 "" yes ""
  row expired-ts-bare.exe failed "sha256:failed" 0 0 "" yes ""
  row signer-bare.exe failed "sha1:failed" 0 0 "" yes ""
  row noeku.exe failed "sha256:failed" 0 0 "" yes ""
  row noeku-sha1.exe failed "sha1:failed" 1 0 "TORVANE SERVER NOT SIGNER" yes ""
  row oiw-chain.exe verified "sha1:verified" 1 0 "TORVANE OIW CHAIN SIGNER" yes \
    "the certificate reader takes the OIW identifier as SHA-1"
  row ecdsa.exe failed "sha256:unsupported" 0 0 "" no \
    "ECDSA is not supported by the modern profile"
  row stranger.exe failed "sha256:failed" 0 0 "" yes ""
  row tampered.exe failed "sha256:failed" 0 0 "" yes ""
  row two-entries.exe verified "sha1:verified sha256:verified" 1 0 "TORVANE SHA-1 CERT SIGNER" no \
    "osslsigncode refuses a table of two entries"
  row two-entries-stranger-first.exe verified "sha256:failed sha256:verified" 0 0 "" no \
    "osslsigncode refuses a table of two entries"
  row forged-ms.exe failed "sha1:failed" 0 0 "" yes ""
  row forge-good.exe verified "sha1:verified" 1 0 "TORVANE FORGE GOOD SIGNER" yes ""
  for issuer in ca-false no-bc no-certsign v1-ca path0-sub; do
    row "$issuer.exe" failed "sha1:failed" 0 0 "" yes ""
  done
  row path0.exe verified "sha1:verified" 1 0 "TORVANE UNDER PATH0" yes ""
  row crit-ca.exe failed "sha1:failed" 0 0 "" yes ""
  row crit-leaf.exe failed "sha1:failed" 0 0 "" yes ""
  row policy-ca.exe verified "sha1:verified" 1 0 "TORVANE UNDER POLICY-CA" yes ""
  not_among="the signer's certificate is not among the certificates"
  row signer-issuer.exe failed "sha1:failed" 1 0 "TORVANE FORGE GOOD SIGNER" yes "" "$not_among"
  row signer-serial.exe failed "sha1:failed" 1 0 "TORVANE FORGE GOOD SIGNER" yes "" "$not_among"
  row signer-other-serial.exe failed "sha1:failed" 0 0 "" yes "" "$not_among"
  row signer-ski.exe verified "sha1:verified" 0 0 "" no \
    "osslsigncode reads only signers named by issuer and serial number (PKCS#7)"
  for name in ts-issuer ts-serial; do
    row "$name.exe" failed "sha256:failed" 0 0 "" yes "" "its signer's certificate is not among"
  done
  row ts-other-serial.exe failed "sha256:failed" 0 0 "" yes "" \
    "signer \"Torvane Modern Root\": the signature does not verify under its key"
  row ts-ski.exe verified "sha256:verified@$TS_TIME" 0 0 "" yes ""
  row pkcs9-issuer.exe failed "sha256:failed" 0 0 "" yes "" "its signer's certificate is not among"
  row pkcs9-ski.exe verified "sha256:verified@$TS_TIME" 0 0 "" no \
    "osslsigncode reads a countersignature's signer by issuer and serial number only (PKCS#7)"
  row cross-signed.exe verified "sha1:verified" 0 0 "" no \
    "osslsigncode gives up when the first certificate named as the issuer leads nowhere"
  row duplicate-signer.exe verified "sha1:verified" 0 0 "" no \
    "osslsigncode takes the first certificate with the signer's issuer and serial number"
  row duplicate-ca.exe verified "sha1:verified" 0 0 "" no \
    "osslsigncode tries only the first certificate named as the issuer"
  row loop.exe failed "sha1:failed" 0 0 "" yes "" "would stand twice in the path"
  row long-path.exe failed "sha1:failed" 1 0 "TORVANE LONG SIGNER" no \
    "osslsigncode allows paths of 100 certificates; ours stops at 8" "within 8 certificates"
  for name in nc-inside nc-not-excluded; do row "$name.exe" verified "sha1:verified" 0 0 "" yes ""; done
  row nc-outside.exe failed "sha1:failed" 0 0 "" yes "" "outside the permitted subtrees"
  row nc-excluded.exe failed "sha1:failed" 0 0 "" yes "" "inside an excluded subtree"
  row nc-dns.exe failed "sha1:failed" 0 0 "" no \
    "osslsigncode applies dNSName constraints; ours refuses a critical form it does not process" \
    "dNSName subtree"
  row overrun-certificate.exe failed "sha1:failed" 0 0 "" yes "" \
    "the signer's certificate is not among the certificates (certificate 1 of the signature's"
  row overrun-attributes.exe failed ":failed" 0 0 "" yes "" "does not read"
  row overrun-token.exe failed "sha256:failed" 0 0 "" yes "" "the timestamp does not read"
  cat_row() {  # file, catalog, modern, classic, status, name, oss, note
    printf 'catalog\t%s\t%s\t%s\t-\t%s\t%s\t%s\t%s\t%s\t\n' "$@"
  }
  for file in cat32.exe cat64.exe cat-notes.txt; do
    oss=yes note=""
    [[ $file == *.txt ]] && oss=no note="osslsigncode reads no plain files"
    cat_row "$file" sha256.cat verified 0 0 "" "$oss" "$note"
    cat_row "$file" sha1.cat verified 1 1 "MICROSOFT CORPORATION" "$oss" "$note"
  done
  cat_row cat-unlisted.exe sha256.cat failed 0 0 "" yes ""
  cat_row cat-unlisted.exe sha1.cat failed 0 0 "" yes ""
} > verdicts.tsv

# What osslsigncode says, for the rows it can judge and the others alike.
{
  printf 'file\tosslsigncode\tlast lines\n'
  while IFS=$'\t' read -r kind file catalog _; do
    [[ $kind == kind ]] && continue
    args=(-CAfile root.pem -TSA-CAfile root.pem -in "$file")
    name=$file
    if [[ $kind == catalog ]]; then
      args=(-catalog "catalogs/$catalog" "${args[@]}")
      name="$catalog:$file"
    fi
    if said=$(osslsigncode verify "${args[@]}" 2>&1); then verdict=ok; else verdict=failed; fi
    printf '%s\t%s\t%s\n' "$name" "$verdict" \
      "$(printf '%s\n' "$said" | grep -v '^\s*$' | tail -n 3 | tr '\t\n' '  ')"
  done < verdicts.tsv
} > osslsigncode.tsv

touch stamp
