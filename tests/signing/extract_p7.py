#!/usr/bin/env python3
"""The signature inside a signed PE image.

  extract_p7.py IN.exe OUT.p7
      writes the DER PKCS#7 of the first certificate-table entry (the
      bytes exactly as stored, cut to the outer element's length)

The unsigned images themselves come from tv-make-pe (samples/make_pe.cpp).
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pe_layout import certificate_directory  # noqa: E402


def extract(data):
    offset, size = certificate_directory(data)
    if offset == 0 or size < 8:
        sys.exit("extract: no certificate table")
    length, revision, kind = struct.unpack_from("<IHH", data, offset)
    if revision != 0x200 or kind != 2:
        sys.exit("extract: first entry is not a PKCS#7 SignedData")
    der = data[offset + 8:offset + length]
    # Cut the padding after the outer element.
    if der[1] & 0x80:
        n = der[1] & 0x7F
        total = 2 + n + int.from_bytes(der[2:2 + n], "big")
    else:
        total = 2 + der[1]
    return der[:total]


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    with open(argv[1], "rb") as f:
        data = f.read()
    with open(argv[2], "wb") as f:
        f.write(extract(data))


if __name__ == "__main__":
    main(sys.argv)
