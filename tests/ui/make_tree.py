#!/usr/bin/env python3
"""Writes the file trees the dialog tests, the end-to-end run and the
benchmark scan: worm images (valid PE headers, one of the worm's code
signatures at its offset) among clean files.

  make_tree.py small DIR       four worm images and six clean files
  make_tree.py big DIR N       N files in folders of 100, every 100th a worm
  make_tree.py worm FILE I     one worm image carrying signature I
  make_tree.py patch EXE       puts a signature into EXE's marked padding

The images come from tv-make-pe (samples/make_pe.cpp), the tool built
from the tests' PE image builder and the detector's signature table: its
path is in $TV_MAKE_PE (set by the tests; by default the native build's
dist/linux/tv-make-pe)."""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAKE_PE = os.environ.get('TV_MAKE_PE') or os.path.join(ROOT, 'dist', 'linux', 'tv-make-pe')
IMAGE_SIZE = 0x14000  # room for the signature at the highest offset
PAD_MARK = b'TVPADMARK-7c1e4a'


def make_pe(*args):
    """The bytes tv-make-pe writes for ARGS (its output file left out)."""
    if not os.path.exists(MAKE_PE):
        raise SystemExit('tv-make-pe not found at %s: build it or set TV_MAKE_PE' % MAKE_PE)
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'image')
        subprocess.run([MAKE_PE, args[0], out] + [str(a) for a in args[1:]], check=True)
        with open(out, 'rb') as f:
            return f.read()


def signatures():
    """The eleven code signatures: (file offset, 64 bytes)."""
    lines = subprocess.run([MAKE_PE, 'signatures'], check=True, capture_output=True,
                           text=True).stdout.split()
    found = [(int(lines[i]), bytes.fromhex(lines[i + 1])) for i in range(0, len(lines), 2)]
    if len(found) != 11 or any(len(p) != 64 for _, p in found):
        raise SystemExit('tv-make-pe gave no eleven signatures')
    return found


def worm_image(index):
    """A harmless PE image carrying signature `index` at its file offset."""
    return make_pe('worm', index, IMAGE_SIZE)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def small(root):
    for i, name in enumerate(['a_worm.exe', 'b_worm.dll', 'sub/c_worm.exe', 'sub/deep/d_worm.scr']):
        write(os.path.join(root, name), worm_image(i))
    for i in range(5):
        write(os.path.join(root, 'clean%d.txt' % i), b'x' * 100)
    write(os.path.join(root, 'sub', 'clean.exe'), make_pe('clean', IMAGE_SIZE))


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
