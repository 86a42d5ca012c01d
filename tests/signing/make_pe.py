#!/usr/bin/env python3
"""Minimal PE images for signing tests, and the signature inside a signed one.

  make_pe.py pe32 OUT.exe      a valid PE32 (i386) console image, 1024 bytes
  make_pe.py pe64 OUT.exe      the same as PE32+ (x86-64)
  make_pe.py extract IN.exe OUT.p7
      writes the DER PKCS#7 of the first certificate-table entry (the
      bytes exactly as stored, cut to the outer element's length)

The images hold one .text section with `xor eax, eax; ret` at the entry
point, no imports, checksum 0, and no certificate table.
"""
import struct
import sys

E_LFANEW = 0x80
FILE_ALIGN = 0x200
SECTION_ALIGN = 0x1000


def build(pe64):
    dos = bytearray(E_LFANEW)
    struct.pack_into("<2sH", dos, 0, b"MZ", 0x90)   # e_magic, e_cblp
    struct.pack_into("<H", dos, 4, 3)               # e_cp
    struct.pack_into("<H", dos, 8, 4)               # e_cparhdr
    struct.pack_into("<I", dos, 0x3C, E_LFANEW)

    opt_size = 0xF0 if pe64 else 0xE0
    coff = struct.pack("<4sHHIIIHH", b"PE\0\0", 0x8664 if pe64 else 0x14C, 1, 0, 0, 0,
                       opt_size, 0x0023 if pe64 else 0x0103)

    opt = struct.pack("<HBBIIIII", 0x20B if pe64 else 0x10B, 14, 0, FILE_ALIGN, 0, 0,
                      SECTION_ALIGN, SECTION_ALIGN)
    if pe64:
        opt += struct.pack("<Q", 0x140000000)
    else:
        opt += struct.pack("<II", 2 * SECTION_ALIGN, 0x400000)   # BaseOfData, ImageBase
    opt += struct.pack("<IIHHHHHHIIIIHH", SECTION_ALIGN, FILE_ALIGN, 6, 0, 0, 0, 6, 0, 0,
                       2 * SECTION_ALIGN, FILE_ALIGN, 0, 3, 0x0100)
    sizes = (0x100000, 0x1000, 0x100000, 0x1000)
    opt += struct.pack("<QQQQ" if pe64 else "<IIII", *sizes)
    opt += struct.pack("<II", 0, 16)                # LoaderFlags, NumberOfRvaAndSizes
    opt += bytes(16 * 8)                            # data directories, all empty
    assert len(opt) == opt_size

    section = struct.pack("<8sIIIIIIHHI", b".text", 3, SECTION_ALIGN, FILE_ALIGN, FILE_ALIGN,
                          0, 0, 0, 0, 0x60000020)
    headers = bytes(dos) + coff + opt + section
    image = bytearray(headers.ljust(FILE_ALIGN, b"\0"))
    image += b"\x31\xC0\xC3".ljust(FILE_ALIGN, b"\0")
    return bytes(image)


def extract(data):
    lfanew = struct.unpack_from("<I", data, 0x3C)[0]
    magic = struct.unpack_from("<H", data, lfanew + 24)[0]
    directory = lfanew + (168 if magic == 0x20B else 152)
    offset, size = struct.unpack_from("<II", data, directory)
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
    if len(argv) == 3 and argv[1] in ("pe32", "pe64"):
        with open(argv[2], "wb") as f:
            f.write(build(argv[1] == "pe64"))
    elif len(argv) == 4 and argv[1] == "extract":
        with open(argv[2], "rb") as f:
            data = f.read()
        with open(argv[3], "wb") as f:
            f.write(extract(data))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
