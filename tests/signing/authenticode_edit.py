#!/usr/bin/env python3
"""Changes to signed test images and certificates that no signing tool makes,
and catalog files listing SHA-1 or SHA-256 digests.

  authenticode_edit.py add-entry IN.exe DONOR.exe OUT.exe
      appends DONOR's first certificate-table entry to IN's table (which ends
      the file) as a second WIN_CERTIFICATE and enlarges the directory entry
  authenticode_edit.py oiw-resign CERT.der ISSUER.key OUT.der
      gives a sha1WithRSAEncryption certificate the OIW identifier of the
      same algorithm (1.3.14.3.2.29) and signs it anew with the issuer's key
  authenticode_edit.py corrupt-timestamp IN.exe OUT.exe
      flips the last byte of the signature of the RFC 3161 timestamp token
      (unauthenticated attribute 1.3.6.1.4.1.311.3.3.1): the file's own
      signature still holds, the timestamp no longer does
  authenticode_edit.py countersign IN.exe TSA.pem TSA.key UNIXTIME OUT.exe [FORM]
      adds a PKCS#9 countersignature (1.2.840.113549.1.9.6, signing time
      UNIXTIME) over the signer's signature, and the TSA certificate to the
      signature's certificates. FORM: digestinfo (the default: SHA-256 with
      RSA, PKCS#1 v1.5), bare (SHA-1, the RSA block holding the bare digest
      of the signed attributes without its DigestInfo, as some old timestamp
      services signed), bare-wrong-length (SHA-1 named, the bare SHA-256
      digest in the block)
  authenticode_edit.py signer-id IN.exe WHOSE HOW OUT.exe
      changes how a SignerInfo names its signer's certificate (bytes no
      signature covers). WHOSE: signer (the file's), token (the RFC 3161
      token's signer), countersignature (the PKCS#9 one). HOW: issuer (one
      byte of the issuer Name's last value changed), serial (a serial number
      no certificate has), serial-of:CERT.der (that certificate's serial
      number), ski:CERT.der (version 3, named by that certificate's subject
      key identifier)
  authenticode_edit.py duplicate-cert IN.exe CERT.der OUT.exe
      puts a damaged copy of the signature's certificate CERT before it: the
      copy's signature value has its last byte changed
  authenticode_edit.py order-certs IN.exe OUT.exe CERT.der...
      puts the signature's certificates in the order given (signing tools
      sort them as a SET OF); every one must be named
  authenticode_edit.py overrun IN.exe WHERE OUT.exe
      makes one length run past the element that holds it, the outer
      lengths unchanged. WHERE: certificate (the last extension value of the
      first certificate, past its tbsCertificate), attributes (the values of
      the signer's first authenticated attribute, past the attribute), token
      (the message imprint's digest in the RFC 3161 token's TSTInfo, past
      the imprint)
  authenticode_edit.py bare-signer IN.exe SIGNER.key OUT.exe
      signs the file's SHA-1 SignerInfo anew with the bare digest of its
      authenticated attributes in the RSA block (no DigestInfo)
  authenticode_edit.py resign-token IN.exe TSA.key FORM OUT.exe
      moves the signer of the RFC 3161 timestamp token to SHA-1 (its digest
      algorithm and messageDigest over the TSTInfo) and signs its signed
      attributes anew, FORM digestinfo or bare
  authenticode_edit.py image-digest ALGO FILE
      prints the Authenticode image digest (ALGO: sha1, sha256) of a PE image
      (everything before the certificate table but CheckSum and the
      directory entry), or of the whole file when it is no PE image
  authenticode_edit.py catalog OUT.cat ALGO FILE...
      writes a catalog (certificate trust list in a signed-data ContentInfo)
      whose members are the files' image digests with that algorithm; its
      signer info is empty until a signing tool signs the catalog
"""
import hashlib
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pe_layout import DOS_OFFSET_LFANEW, NT_SIGNATURE, certificate_entry, checksum_offset  # noqa: E402


# --- DER ---------------------------------------------------------------------

class Node:
    """One DER element: tag, and either raw content or child elements. Parsed
    elements remember where they were read (offset, header and content
    length); encode() writes lengths anew from the content."""

    def __init__(self, tag, content=b"", children=None, offset=0, header=0, length=0):
        self.tag, self.content, self.children = tag, content, children
        self.offset, self.header, self.length = offset, header, length

    @property
    def constructed(self):
        return self.children is not None

    def encode(self):
        body = b"".join(c.encode() for c in self.children) if self.constructed else self.content
        return bytes([self.tag]) + encode_length(len(body)) + body


def encode_length(n):
    if n < 0x80:
        return bytes([n])
    raw = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(raw)]) + raw


def parse(data, offset=0, end=None):
    """The element at offset, constructed elements read down to the leaves."""
    tag, first = data[offset], data[offset + 1]
    if first < 0x80:
        header, length = 2, first
    else:
        header = 2 + (first & 0x7F)
        length = int.from_bytes(data[offset + 2:offset + header], "big")
    start, stop = offset + header, offset + header + length
    if stop > (len(data) if end is None else end):
        raise ValueError("element at %d runs past its parent" % offset)
    if not tag & 0x20:
        return Node(tag, bytes(data[start:stop]), None, offset, header, length)
    children, at = [], start
    while at < stop:
        children.append(parse(data, at, stop))
        at = children[-1].offset + children[-1].header + children[-1].length
    return Node(tag, b"", children, offset, header, length)


def oid_bytes(dotted):
    parts = [int(p) for p in dotted.split(".")]
    out = bytearray([40 * parts[0] + parts[1]])
    for p in parts[2:]:
        chunk = [p & 0x7F]
        p >>= 7
        while p:
            chunk.append(0x80 | (p & 0x7F))
            p >>= 7
        out += bytes(reversed(chunk))
    return bytes(out)


def oid(dotted):
    return Node(0x06, oid_bytes(dotted))


def seq(*children, tag=0x30):
    return Node(tag, children=list(children))


def prim(tag, content):
    return Node(tag, content)


NULL = prim(0x05, b"")
OID_RSA_SHA1 = "1.2.840.113549.1.1.5"
OID_OIW_RSA_SHA1 = "1.3.14.3.2.29"
OID_RFC3161_TIMESTAMP = "1.3.6.1.4.1.311.3.3.1"
OID_COUNTERSIGNATURE = "1.2.840.113549.1.9.6"
DIGEST_OIDS = {"sha1": "1.3.14.3.2.26", "sha256": "2.16.840.1.101.3.4.2.1"}


def rsa_sign(key, digest_name, message):
    """PKCS#1 v1.5 signature of the message's digest with the key file."""
    digest = hashlib.new(digest_name, message).digest()
    return subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", key, "-pkeyopt",
                           "digest:" + digest_name], input=digest, check=True,
                          capture_output=True).stdout


def rsa_sign_bare(key, digest):
    """The RSA signature of the block 00 01 FF..FF 00 DIGEST: the bytes given,
    no DigestInfo around them (pkeyutl without a digest pads raw data)."""
    return subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", key], input=digest,
                          check=True, capture_output=True).stdout


def sign_in_form(key, digest_name, message, form):
    """The signature of message: PKCS#1 v1.5 (digestinfo) or the bare digest."""
    if form == "digestinfo":
        return rsa_sign(key, digest_name, message)
    if form == "bare":
        return rsa_sign_bare(key, hashlib.new(digest_name, message).digest())
    sys.exit("unknown signature form " + form)


def signed_attributes_der(attributes):
    """What a SignerInfo's signature covers: its [0] attributes as a SET OF."""
    return seq(*attributes.children, tag=0x31).encode()


def digest_algorithm(name):
    return seq(oid(DIGEST_OIDS[name]), NULL)


# --- PE certificate table ----------------------------------------------------

def read_table(image):
    at = certificate_entry(image)
    offset, size = struct.unpack_from("<II", image, at)
    if offset == 0 or offset + size != len(image):
        sys.exit("the certificate table does not end the file")
    return at, offset, size


def first_signature(image):
    """(offset of the PKCS#7 in the file, its parsed tree, whose offsets count
    from the start of the file)."""
    _, offset, _ = read_table(image)
    return offset + 8, parse(image, offset + 8)


def replace_signature(image, der):
    """The image with its only certificate-table entry holding der."""
    at, offset, _ = read_table(image)
    entry = der + bytes(-len(der) % 8)
    out = bytearray(image[:offset]) + struct.pack("<IHH", 8 + len(entry), 0x200, 2) + entry
    struct.pack_into("<I", out, at + 4, len(out) - offset)
    return bytes(out)


def signer_info(tree):
    """The first SignerInfo of a ContentInfo holding SignedData."""
    signed_data = tree.children[1].children[0]
    return signed_data.children[-1].children[0]


def add_entry(path, donor_path, out_path):
    image = bytearray(open(path, "rb").read())
    donor = open(donor_path, "rb").read()
    at, offset, size = read_table(image)
    _, donor_offset, _ = read_table(donor)
    length = struct.unpack_from("<I", donor, donor_offset)[0]
    entry = donor[donor_offset:donor_offset + length]
    entry += bytes(-len(entry) % 8)
    image += entry
    struct.pack_into("<I", image, at + 4, size + len(entry))
    open(out_path, "wb").write(image)


def oiw_resign(cert_path, issuer_key, out_path):
    cert = parse(open(cert_path, "rb").read())
    tbs, algorithm, _ = cert.children
    # The signature algorithm stands twice: in the signed part and after it.
    for holder in (tbs.children[2] if tbs.children[0].tag == 0xA0 else tbs.children[1],
                   algorithm):
        if holder.children[0].content != oid_bytes(OID_RSA_SHA1):
            sys.exit("oiw-resign: certificate not signed with sha1WithRSAEncryption")
        holder.children[0] = oid(OID_OIW_RSA_SHA1)
    tbs_der = tbs.encode()
    cert.children[2] = prim(0x03, b"\x00" + rsa_sign(issuer_key, "sha1", tbs_der))
    open(out_path, "wb").write(cert.encode())


def corrupt_timestamp(path, out_path):
    image = bytearray(open(path, "rb").read())
    _, tree = first_signature(image)
    signer = signer_info(tree)
    unsigned = signer.children[-1]
    if unsigned.tag != 0xA1:
        sys.exit("corrupt-timestamp: no unauthenticated attributes")
    for attribute in unsigned.children:
        if attribute.children[0].content == oid_bytes(OID_RFC3161_TIMESTAMP):
            token = attribute.children[1].children[0]
            token_signer = signer_info(token)
            value = [c for c in token_signer.children if c.tag == 0x04][-1]
            last = value.offset + value.header + value.length - 1   # offsets in the file
            image[last] ^= 0x01
            open(out_path, "wb").write(image)
            return
    sys.exit("corrupt-timestamp: no RFC 3161 timestamp")


def countersign(path, tsa_pem, tsa_key, unix_time, out_path, form="digestinfo"):
    image = open(path, "rb").read()
    _, tree = first_signature(image)
    signed_data = tree.children[1].children[0]
    signer = signer_info(tree)
    signature = [c for c in signer.children if c.tag == 0x04][-1].content
    tsa_der = subprocess.run(["openssl", "x509", "-in", tsa_pem, "-outform", "DER"],
                             check=True, capture_output=True).stdout
    tsa = parse(tsa_der)
    tbs = tsa.children[0]
    at = 1 if tbs.children[0].tag == 0xA0 else 0
    serial, issuer = tbs.children[at], tbs.children[at + 2]
    digest_name = "sha256" if form == "digestinfo" else "sha1"
    utc = time.strftime("%y%m%d%H%M%SZ", time.gmtime(int(unix_time))).encode()
    attributes = [
        seq(oid("1.2.840.113549.1.9.3"), seq(oid("1.2.840.113549.1.7.1"), tag=0x31)),
        seq(oid("1.2.840.113549.1.9.5"), seq(prim(0x17, utc), tag=0x31)),
        seq(oid("1.2.840.113549.1.9.4"),
            seq(prim(0x04, hashlib.new(digest_name, signature).digest()), tag=0x31)),
    ]
    # The signature covers the attributes encoded as a SET OF, in DER order.
    attributes.sort(key=lambda a: a.encode())
    signed_attrs = seq(*attributes, tag=0x31).encode()
    if form == "bare-wrong-length":
        value = rsa_sign_bare(tsa_key, hashlib.sha256(signed_attrs).digest())
    else:
        value = sign_in_form(tsa_key, digest_name, signed_attrs, form)
    counter = seq(prim(0x02, b"\x01"), seq(issuer, serial), digest_algorithm(digest_name),
                  seq(*attributes, tag=0xA0),
                  seq(oid("1.2.840.113549.1.1.1"), NULL),
                  prim(0x04, value))
    attribute = seq(oid(OID_COUNTERSIGNATURE), seq(counter, tag=0x31))
    if signer.children[-1].tag == 0xA1:
        signer.children[-1].children.append(attribute)
    else:
        signer.children.append(seq(attribute, tag=0xA1))
    certificates = [c for c in signed_data.children if c.tag == 0xA0][0]
    certificates.children.append(tsa)
    open(out_path, "wb").write(replace_signature(image, tree.encode()))


def unsigned_attribute(signer, dotted):
    """The first value of the signer's unauthenticated attribute dotted."""
    unsigned = signer.children[-1]
    if unsigned.tag == 0xA1:
        for attribute in unsigned.children:
            if attribute.children[0].content == oid_bytes(dotted):
                return attribute.children[1].children[0]
    sys.exit("no unauthenticated attribute " + dotted)


def whose_signer(tree, whose):
    signer = signer_info(tree)
    if whose == "signer":
        return signer
    if whose == "token":
        return signer_info(unsigned_attribute(signer, OID_RFC3161_TIMESTAMP))
    if whose == "countersignature":
        return unsigned_attribute(signer, OID_COUNTERSIGNATURE)
    sys.exit("signer-id: WHOSE is signer, token or countersignature")


def cert_fields(path):
    """(serial INTEGER node, subject key identifier bytes or None) of a DER
    certificate file."""
    tbs = parse(open(path, "rb").read()).children[0]
    at = 1 if tbs.children[0].tag == 0xA0 else 0
    ski = None
    if tbs.children[-1].tag == 0xA3:
        for extension in tbs.children[-1].children[0].children:
            if extension.children[0].content == oid_bytes("2.5.29.14"):
                ski = parse(extension.children[-1].content).content
    return tbs.children[at], ski


def signer_id(path, whose, how, out_path):
    image = open(path, "rb").read()
    _, tree = first_signature(image)
    signer = whose_signer(tree, whose)
    names = signer.children[1]
    if how == "issuer":
        value = names.children[0].children[-1].children[0].children[1]
        value.content = value.content[:-1] + bytes([value.content[-1] ^ 0x01])
    elif how == "serial":
        names.children[1] = prim(0x02, b"\x7e\x57\x1d")
    elif how.startswith("serial-of:"):
        names.children[1] = cert_fields(how[len("serial-of:"):])[0]
    elif how.startswith("ski:"):
        ski = cert_fields(how[len("ski:"):])[1]
        if ski is None:
            sys.exit("signer-id: the certificate has no subject key identifier")
        signer.children[0] = prim(0x02, b"\x03")
        signer.children[1] = prim(0x80, ski)
    else:
        sys.exit("signer-id: HOW is issuer, serial, serial-of:CERT or ski:CERT")
    open(out_path, "wb").write(replace_signature(image, tree.encode()))


def certificates_of(tree):
    signed_data = tree.children[1].children[0]
    return [c for c in signed_data.children if c.tag == 0xA0][0]


def index_of(certificates, cert_path):
    der = open(cert_path, "rb").read()
    for index, certificate in enumerate(certificates.children):
        if certificate.encode() == der:
            return index
    sys.exit("the signature does not carry " + cert_path)


def duplicate_cert(path, cert_path, out_path):
    image = open(path, "rb").read()
    _, tree = first_signature(image)
    certificates = certificates_of(tree)
    index = index_of(certificates, cert_path)
    damaged = parse(certificates.children[index].encode())
    value = damaged.children[2]
    value.content = value.content[:-1] + bytes([value.content[-1] ^ 0x01])
    certificates.children.insert(index, damaged)
    open(out_path, "wb").write(replace_signature(image, tree.encode()))


def order_certs(path, out_path, *cert_paths):
    image = open(path, "rb").read()
    _, tree = first_signature(image)
    certificates = certificates_of(tree)
    if len(cert_paths) != len(certificates.children):
        sys.exit("order-certs: name every certificate of the signature")
    ordered = [certificates.children[index_of(certificates, p)] for p in cert_paths]
    certificates.children = ordered
    open(out_path, "wb").write(replace_signature(image, tree.encode()))


def overrun(path, where, out_path):
    image = bytearray(open(path, "rb").read())
    _, tree = first_signature(image)
    signed_data = tree.children[1].children[0]
    if where == "certificate":
        certificate = [c for c in signed_data.children if c.tag == 0xA0][0].children[0]
        extensions = certificate.children[0].children[-1]
        element = extensions.children[0].children[-1].children[-1]   # last extnValue
    elif where == "attributes":
        attributes = [c for c in signer_info(tree).children if c.tag == 0xA0][0]
        element = attributes.children[0].children[1]
    elif where == "token":
        token = unsigned_attribute(signer_info(tree), OID_RFC3161_TIMESTAMP)
        content = token.children[1].children[0].children[2].children[1].children[0]
        tst_start = content.offset + content.header
        tst = parse(image, tst_start, tst_start + content.length)
        element = tst.children[2].children[1]   # messageImprint's digest
    else:
        sys.exit("overrun: WHERE is certificate, attributes or token")
    if element.header != 2 or element.length + 3 >= 0x80:
        sys.exit("overrun: the element's length is not one short-form byte")
    image[element.offset + 1] += 3
    open(out_path, "wb").write(image)


def bare_signer(path, key, out_path):
    image = open(path, "rb").read()
    _, tree = first_signature(image)
    signer = signer_info(tree)
    if signer.children[2].children[0].content != oid_bytes(DIGEST_OIDS["sha1"]):
        sys.exit("bare-signer: the signer's digest is not SHA-1")
    attributes = signer.children[3]
    value = rsa_sign_bare(key, hashlib.sha1(signed_attributes_der(attributes)).digest())
    signer.children[5] = prim(0x04, value)
    open(out_path, "wb").write(replace_signature(image, tree.encode()))


def resign_token(path, tsa_key, form, out_path):
    image = open(path, "rb").read()
    _, tree = first_signature(image)
    unsigned = signer_info(tree).children[-1]
    tokens = [a.children[1].children[0] for a in (unsigned.children if unsigned.tag == 0xA1 else [])
              if a.children[0].content == oid_bytes(OID_RFC3161_TIMESTAMP)]
    if not tokens:
        sys.exit("resign-token: no RFC 3161 timestamp")
    token_data = tokens[0].children[1].children[0]
    tst_info = token_data.children[2].children[1].children[0].content
    token_data.children[1] = seq(digest_algorithm("sha1"), tag=0x31)
    token_signer = signer_info(tokens[0])
    token_signer.children[2] = digest_algorithm("sha1")
    attributes = token_signer.children[3]
    for attribute in attributes.children:
        if attribute.children[0].content == oid_bytes("1.2.840.113549.1.9.4"):
            attribute.children[1] = seq(prim(0x04, hashlib.sha1(tst_info).digest()), tag=0x31)
    attributes.children.sort(key=lambda a: a.encode())
    value = sign_in_form(tsa_key, "sha1", signed_attributes_der(attributes), form)
    token_signer.children[5] = prim(0x04, value)
    open(out_path, "wb").write(replace_signature(image, tree.encode()))


# --- digests and catalogs ----------------------------------------------------

def pe_fields(data):
    """(CheckSum offset, certificate directory offset) of a PE image, or
    None for any other file."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    lfanew = struct.unpack_from("<I", data, DOS_OFFSET_LFANEW)[0]
    if lfanew + 26 > len(data) or data[lfanew:lfanew + 4] != NT_SIGNATURE:
        return None
    directory, checksum = certificate_entry(data), checksum_offset(data)
    return (checksum, directory) if directory + 8 <= len(data) else None


def image_digest(algo, data):
    h = hashlib.new(algo)
    fields = pe_fields(data)
    if fields is None:
        h.update(data)
        return h.hexdigest()
    checksum, directory = fields
    offset = struct.unpack_from("<I", data, directory)[0]
    end = offset if offset else len(data)
    h.update(data[:checksum])
    h.update(data[checksum + 4:directory])
    h.update(data[directory + 8:end])
    return h.hexdigest()


def bmp(text):
    return prim(0x1E, text.encode("utf-16-be"))


def catalog_member(algo, digest):
    name_tag = digest.upper().encode("utf-16-le")
    # The image-data value as signing tools write it: flags, and a file link
    # naming "<<<Obsolete>>>".
    image_data = seq(prim(0x03, b"\x07\x80"),
                     seq(seq(prim(0x80, "<<<Obsolete>>>".encode("utf-16-be")), tag=0xA2),
                         tag=0xA0))
    indirect = seq(seq(oid("1.3.6.1.4.1.311.2.1.15"), image_data),
                   seq(seq(oid(DIGEST_OIDS[algo]), NULL), prim(0x04, bytes.fromhex(digest))))
    attributes = seq(
        seq(oid("1.3.6.1.4.1.311.2.1.4"), seq(indirect, tag=0x31)),
        seq(oid("1.3.6.1.4.1.311.12.2.2"),
            seq(seq(bmp("{C689AAB8-8E78-11D0-8C47-00C04FC295EE}"), prim(0x02, b"\x02\x00")),
                tag=0x31)),
        tag=0x31)
    return seq(prim(0x04, name_tag), attributes)


def write_catalog(out_path, algo, paths):
    members = [catalog_member(algo, image_digest(algo, open(p, "rb").read())) for p in paths]
    trust_list = seq(
        seq(oid("1.3.6.1.4.1.311.12.1.1")),
        prim(0x04, hashlib.sha1(b"".join(m.encode() for m in members)).digest()[:16]),
        prim(0x17, b"260101000000Z"),
        seq(oid("1.3.6.1.4.1.311.12.1.2"), NULL),
        seq(*members))
    content = seq(oid("1.3.6.1.4.1.311.10.1"), seq(trust_list, tag=0xA0))
    signed_data = seq(prim(0x02, b"\x01"), seq(seq(oid(DIGEST_OIDS[algo]), NULL), tag=0x31),
                      content, seq(tag=0x31))
    catalog = seq(oid("1.2.840.113549.1.7.2"), seq(signed_data, tag=0xA0))
    open(out_path, "wb").write(catalog.encode())


def main(argv):
    command, args = (argv[1], argv[2:]) if len(argv) > 1 else ("", [])
    if command == "add-entry" and len(args) == 3:
        add_entry(*args)
    elif command == "oiw-resign" and len(args) == 3:
        oiw_resign(*args)
    elif command == "corrupt-timestamp" and len(args) == 2:
        corrupt_timestamp(*args)
    elif command == "countersign" and len(args) in (5, 6):
        countersign(*args)
    elif command == "signer-id" and len(args) == 4:
        signer_id(*args)
    elif command == "duplicate-cert" and len(args) == 3:
        duplicate_cert(*args)
    elif command == "order-certs" and len(args) >= 3:
        order_certs(*args)
    elif command == "overrun" and len(args) == 3:
        overrun(*args)
    elif command == "bare-signer" and len(args) == 3:
        bare_signer(*args)
    elif command == "resign-token" and len(args) == 4:
        resign_token(*args)
    elif command == "image-digest" and len(args) == 2:
        print(image_digest(args[0], open(args[1], "rb").read()))
    elif command == "catalog" and len(args) >= 3:
        write_catalog(args[0], args[1], args[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
