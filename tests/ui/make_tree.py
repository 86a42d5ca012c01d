#!/usr/bin/env python3
"""Writes the file trees the dialog tests, the end-to-end run and the
benchmark scan: worm images (valid PE headers, one of the worm's code
signatures at its offset) among clean files.

  make_tree.py small DIR       four worm images and six clean files
  make_tree.py big DIR N       N files in folders of 100, every 100th a worm
  make_tree.py worm FILE I     one worm image carrying signature I
  make_tree.py patch EXE       puts a signature into EXE's marked padding

The signatures are read from the detector's test header, the one place
they are written down for tests."""
import os
import re
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HEADER = os.path.join(ROOT, 'program', 'detect', 'test_pe_image.h')
IMAGE_SIZE = 0x14000  # room for the signature at the highest offset
PAD_MARK = b'TVPADMARK-7c1e4a'


def signatures():
    text = open(HEADER, encoding='utf-8').read()
    table = text[text.index('TEST_SIGNATURES[11]'):]
    table = table[:table.index('};')]
    found = []
    for offset, body in re.findall(r'\{(\d+),((?:\s*"[0-9A-F]+")+)\}', table):
        hexdigits = ''.join(re.findall(r'"([0-9A-F]+)"', body))
        found.append((int(offset), bytes.fromhex(hexdigits)))
    if len(found) != 11 or any(len(p) != 64 for _, p in found):
        raise SystemExit('cannot read the eleven signatures from ' + HEADER)
    return found


def worm_image(index):
    """A minimal i386 PE: one section holding the entry point, signature
    `index` at its file offset."""
    image = bytearray(IMAGE_SIZE)
    struct.pack_into('<H', image, 0, 0x5A4D)
    struct.pack_into('<I', image, 0x3C, 0x40)
    struct.pack_into('<IHH', image, 0x40, 0x4550, 0x14C, 1)
    struct.pack_into('<H', image, 0x40 + 20, 0x60)
    struct.pack_into('<H', image, 0x40 + 24, 0x10B)
    struct.pack_into('<I', image, 0x40 + 40, 0x1010)
    struct.pack_into('<II', image, 0x40 + 56, 0x1000, 0x200)
    table = 0x40 + 24 + 0x60
    struct.pack_into('<8sIIII', image, table, b'.text', 0x1000, 0x1000, 0x1000, 0x200)
    offset, pattern = signatures()[index]
    image[offset:offset + 64] = pattern
    return bytes(image)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def small(root):
    for i, name in enumerate(['a_worm.exe', 'b_worm.dll', 'sub/c_worm.exe', 'sub/deep/d_worm.scr']):
        write(os.path.join(root, name), worm_image(i))
    for i in range(5):
        write(os.path.join(root, 'clean%d.txt' % i), b'x' * 100)
    clean = bytearray(worm_image(0))
    clean[signatures()[0][0]:signatures()[0][0] + 64] = bytes(64)
    write(os.path.join(root, 'sub', 'clean.exe'), bytes(clean))


def big(root, count):
    worms = [worm_image(i) for i in range(11)]
    clean = b'c' * 64
    for folder in range((count + 99) // 100):
        path = os.path.join(root, 'd%03d' % folder)
        os.makedirs(path, exist_ok=True)
        for index in range(min(100, count - folder * 100)):
            with open(os.path.join(path, 'f%02d.bin' % index), 'wb') as f:
                f.write(worms[folder % 11] if index == 50 else clean)


def patch(exe):
    """Writes a signature into the zero padding that EXE marks with PAD_MARK,
    at the signature's own file offset, leaving the program runnable."""
    data = bytearray(open(exe, 'rb').read())
    start = data.index(PAD_MARK) + len(PAD_MARK)
    end = start
    while end < len(data) and data[end] == 0:
        end += 1
    for offset, pattern in signatures():
        if start <= offset and offset + 64 <= end:
            data[offset:offset + 64] = pattern
            open(exe, 'wb').write(bytes(data))
            return
    raise SystemExit('no signature offset falls in the padding of ' + exe)


def main():
    kind = sys.argv[1]
    if kind == 'small':
        small(sys.argv[2])
    elif kind == 'big':
        big(sys.argv[2], int(sys.argv[3]))
    elif kind == 'worm':
        write(sys.argv[2], worm_image(int(sys.argv[3])))
    elif kind == 'patch':
        patch(sys.argv[2])
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main()
