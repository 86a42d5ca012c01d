#!/usr/bin/env python3
"""Fuzz seeds from real signed files (the npm cache of tests/signing/fetch_npm_signed.sh):

usage: make_real_seeds.py BASE_IMAGE WHOLE_FILE_DIR TIMESTAMP_DIR FILE...

For each FILE, its certificate table is put behind BASE_IMAGE (a small
unsigned PE32, e.g. tv-make-pe's), so that a whole-file target reads the
real signatures, certificates and timestamps without hashing megabytes per
run (the image digest then fails, last of the checks). Every SignerInfo of
the table that carries unauthenticated attributes (the signers that hold
timestamps and nested signatures) goes to TIMESTAMP_DIR on its own.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "signing"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from der_walk import children  # noqa: E402
from pe_layout import certificate_directory, certificate_entry  # noqa: E402


def signer_infos(b, i, end, depth, found):
    for start, tag, content, length in children(b, i, end):
        parts = children(b, content, content + length) if tag == 0x30 else []
        if (len(parts) >= 5 and parts[0][1] == 0x02 and parts[0][3] == 1 and
                parts[-1][1] == 0xA1):
            found.append(b[start:content + length])
        if tag & 0x20 and depth < 40:
            signer_infos(b, content, content + length, depth + 1, found)


def certificate_table(data):
    offset, size = certificate_directory(data)
    return data[offset:offset + size]


def main():
    base_path, whole_dir, stamp_dir, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    base = bytearray(open(base_path, "rb").read())
    base += b"\0" * (-len(base) % 8)
    directory = certificate_entry(base)
    os.makedirs(whole_dir, exist_ok=True)
    os.makedirs(stamp_dir, exist_ok=True)
    for path in files:
        name = os.path.basename(path)
        table = certificate_table(open(path, "rb").read())
        image = bytearray(base)
        struct.pack_into("<II", image, directory, len(image), len(table))
        open(os.path.join(whole_dir, "real-" + name), "wb").write(bytes(image) + table)
        found = []
        signer_infos(table, 8, len(table), 0, found)
        for n, signer in enumerate(found):
            open(os.path.join(stamp_dir, "real-%s-%d.der" % (name, n)), "wb").write(signer)


main()
