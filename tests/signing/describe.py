#!/usr/bin/env python3
"""Writes what openssl sees in a certificate or a PKCS#7 signature, as
key=value lines, for tests to compare their own reading with.

  describe.py cert CERT.der OUT.txt
  describe.py signature SIG.p7 OUT.txt [SIGNED.exe]
      also writes SIG.certN.der (the certificates as stored, in order) and
      SIG.certN.txt (their descriptions); with SIGNED.exe adds the image
      digest that osslsigncode reads from the signature.

Offsets count from the first byte of the file described. Values are upper
case hex; an absent value is empty. Element positions come from
`openssl asn1parse`, key material from `openssl x509`.
"""
import re
import subprocess
import sys


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


class Node:
    def __init__(self, line):
        m = re.match(r"\s*(\d+):d=(\d+)\s+hl=(\d+)\s+l=\s*(\d+)\s+(cons|prim):\s*(.*)$", line)
        if not m:
            raise ValueError("asn1parse: " + line)
        self.offset, self.depth, self.hl, self.length = (int(m.group(i)) for i in range(1, 5))
        rest = m.group(6)
        kind, _, text = rest.partition(":")
        self.kind = kind.replace("[HEX DUMP]", "").strip()
        self.text = text.strip()
        self.content = self.offset + self.hl
        self.end = self.content + self.length


def parse(path):
    out = run("openssl", "asn1parse", "-inform", "DER", "-in", path)
    return [Node(line) for line in out.splitlines() if line.strip()]


def hexs(data):
    return data.hex().upper()


def inside(nodes, parent):
    return [n for n in nodes if parent.content <= n.offset < parent.end]


def first(nodes, **want):
    for n in nodes:
        if all(getattr(n, k) == v for k, v in want.items()):
            return n
    return None


def digest_length(name):
    return {"md5": 16, "sha1": 20, "md5WithRSAEncryption": 16, "sha1WithRSAEncryption": 20}.get(name, 0)


def common_name(nodes, data, name):
    for i, n in enumerate(inside(nodes, name)):
        if n.kind == "OBJECT" and n.text == "commonName":
            value = inside(nodes, name)[i + 1]
            return hexs(data[value.content:value.end]), "%02X" % data[value.offset]
    return "", ""


def colon_hex(text):
    return text.replace(":", "").strip().upper()


def describe_cert(path, lines):
    data = open(path, "rb").read()
    nodes = parse(path)
    tbs = nodes[1]
    fields = [n for n in nodes if n.depth == 2]
    serial = first(fields, kind="INTEGER")
    sequences = [n for n in fields if n.kind == "SEQUENCE"]
    issuer, subject = sequences[1], sequences[3]
    top = [n for n in nodes if n.depth == 1]
    algorithm = first(inside(nodes, top[1]), kind="OBJECT")
    signature = top[2]
    text = run("openssl", "x509", "-inform", "DER", "-in", path, "-noout", "-text")
    modulus = run("openssl", "x509", "-inform", "DER", "-in", path, "-noout", "-modulus")
    exponent = int(re.search(r"Exponent: (\d+)", text).group(1))
    ski = aki_keyid = aki_serial = ""
    m = re.search(r"X509v3 Subject Key Identifier:.*\n\s*(\S+)", text)
    if m:
        ski = colon_hex(m.group(1))
    m = re.search(r"X509v3 Authority Key Identifier:.*\n((?:\s{16,}.*\n)+)", text)
    if m:
        for line in m.group(1).splitlines():
            line = line.strip()
            if line.startswith("serial:"):
                aki_serial = colon_hex(line[7:])
            elif line.startswith("keyid:"):
                aki_keyid = colon_hex(line[6:])
            elif re.fullmatch(r"[0-9A-F]{2}(:[0-9A-F]{2})*", line):
                aki_keyid = colon_hex(line)
    issuer_cn, issuer_tag = common_name(nodes, data, issuer)
    subject_cn, subject_tag = common_name(nodes, data, subject)
    lines += [
        "encoded_length=%d" % len(data),
        "version=%d" % (3 if first(fields, kind="cont [ 0 ]") else 1),
        "tbs_offset=%d" % tbs.offset,
        "tbs_length=%d" % (tbs.end - tbs.offset),
        "serial=" + hexs(data[serial.content:serial.end]),
        "issuer_name_offset=%d" % issuer.content,
        "issuer_name_length=%d" % issuer.length,
        "issuer_cn=" + issuer_cn,
        "issuer_cn_tag=" + issuer_tag,
        "subject_cn=" + subject_cn,
        "subject_cn_tag=" + subject_tag,
        "modulus=" + modulus.split("=", 1)[1].strip().upper(),
        "exponent=" + hexs(exponent.to_bytes((exponent.bit_length() + 7) // 8, "big")),
        "ski=" + ski,
        "aki_keyid=" + aki_keyid,
        "aki_serial=" + aki_serial,
        "signature_digest=%d" % digest_length(algorithm.text),
        "signature=" + hexs(data[signature.content + 1:signature.end]),
    ]


def describe_signature(path, lines, exe):
    data = open(path, "rb").read()
    nodes = parse(path)
    signed = nodes[3]                      # ContentInfo, type, [0], SignedData
    level = [n for n in inside(nodes, signed) if n.depth == signed.depth + 1]
    algorithms, content, certificates, signers = level[1], level[2], level[3], level[4]
    content_digest = first(inside(nodes, algorithms), kind="OBJECT")
    indirect = first(inside(nodes, content), kind="SEQUENCE", depth=content.depth + 2)
    image_algorithm = [n for n in inside(nodes, indirect) if n.kind == "OBJECT"][-1]
    image_digest = first(inside(nodes, indirect), kind="OCTET STRING")
    signer = first(inside(nodes, signers), kind="SEQUENCE")
    parts = [n for n in inside(nodes, signer) if n.depth == signer.depth + 1]
    issuer_serial = parts[1]
    serial = [n for n in inside(nodes, issuer_serial) if n.depth == issuer_serial.depth + 1][1]
    signer_digest = first(inside(nodes, parts[2]), kind="OBJECT")
    attributes = parts[3]
    nodes_in_attributes = inside(nodes, attributes)
    digest_object = first(nodes_in_attributes, kind="OBJECT", text="messageDigest")
    message_digest = first([n for n in nodes_in_attributes if n.offset > digest_object.offset],
                           kind="OCTET STRING")
    encrypted = parts[5]
    lines += [
        "content_digest=%d" % digest_length(content_digest.text),
        "indirect_offset=%d" % indirect.content,
        "indirect_length=%d" % indirect.length,
        "image_digest_kind=%d" % digest_length(image_algorithm.text),
        "image_digest_offset=%d" % image_digest.content,
        "image_digest_length=%d" % image_digest.length,
        "signer_serial=" + hexs(data[serial.content:serial.end]),
        "signer_digest=%d" % digest_length(signer_digest.text),
        "auth_attrs_offset=%d" % attributes.offset,
        "auth_attrs_length=%d" % (attributes.end - attributes.offset),
        "message_digest_offset=%d" % message_digest.content,
        "message_digest_length=%d" % message_digest.length,
        "encrypted_digest_offset=%d" % encrypted.content,
        "encrypted_digest_length=%d" % encrypted.length,
    ]
    certs = [n for n in inside(nodes, certificates) if n.depth == certificates.depth + 1]
    lines.append("certificates=%d" % len(certs))
    stem = path[:-3] if path.endswith(".p7") else path
    for i, cert in enumerate(certs):
        lines.append("cert%d_offset=%d" % (i, cert.offset))
        lines.append("cert%d_length=%d" % (i, cert.end - cert.offset))
        cert_path = "%s.cert%d.der" % (stem, i)
        with open(cert_path, "wb") as f:
            f.write(data[cert.offset:cert.end])
        cert_lines = []
        describe_cert(cert_path, cert_lines)
        with open("%s.cert%d.txt" % (stem, i), "w") as f:
            f.write("\n".join(cert_lines) + "\n")
    if exe:
        out = subprocess.run(["osslsigncode", "verify", "-in", exe], capture_output=True,
                             text=True).stdout
        lines.append("image_digest=" +
                     re.search(r"Current message digest\s*:\s*([0-9A-Fa-f]+)", out).group(1).upper())


def main(argv):
    lines = []
    if len(argv) == 4 and argv[1] == "cert":
        describe_cert(argv[2], lines)
    elif len(argv) in (4, 5) and argv[1] == "signature":
        describe_signature(argv[2], lines, argv[4] if len(argv) == 5 else None)
    else:
        sys.exit(__doc__)
    with open(argv[3], "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv)
