#!/usr/bin/env python3
"""Draws the program's icon, a shield with a cross, and writes it as an .ico
holding twelve images: 48, 32, 24 and 16 pixels at 4, 8 and 32 bits per pixel.

Usage: make_icon.py OUTPUT.ico
"""
import struct
import sys

SIZES = (48, 32, 24, 16)
DEPTHS = (4, 8, 32)
SUPERSAMPLE = 4

FILL = (38, 110, 196)
EDGE = (16, 48, 110)
MARK = (255, 255, 255)


def shield(x, y, inset=0.0):
    """True when (x, y) in the unit square lies inside the shield."""
    left, right, top = 0.14 + inset, 0.86 - inset, 0.06 + inset
    if y < top or y > 0.96 - inset:
        return False
    if y <= 0.55:
        return left <= x <= right
    half = (right - left) / 2
    t = (y - 0.55) / (0.41 - inset)
    return abs(x - 0.5) <= half * max(0.0, 1.0 - t * t) ** 0.5


def cross(x, y):
    return (abs(x - 0.5) < 0.075 and 0.2 < y < 0.78) or (abs(y - 0.43) < 0.075 and 0.27 < x < 0.73)


def render(size):
    """Returns rows of (r, g, b, a) pixels, top row first."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    if not shield(x, y):
                        continue
                    covered += 1
                    if cross(x, y):
                        colour = MARK
                    elif shield(x, y, 0.06):
                        colour = FILL
                    else:
                        colour = EDGE
                    for i in range(3):
                        acc[i] += colour[i]
            if covered:
                rgb = tuple(int(round(c / covered)) for c in acc)
                row.append(rgb + (int(round(255 * covered / (n * n))),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
         (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def palette256():
    levels = (0, 51, 102, 153, 204, 255)
    colours = [(r, g, b) for r in levels for g in levels for b in levels]
    colours += [(v, v, v) for v in range(6, 256, 6)][:40]
    return colours


def nearest(palette, rgb):
    return min(range(len(palette)),
               key=lambda i: sum((palette[i][k] - rgb[k]) ** 2 for k in range(3)))


def row_bytes(bits):
    return ((bits + 31) // 32) * 4


def image(size, depth):
    pixels = render(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, depth, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    palette = b''
    if depth == 32:
        for row in reversed(pixels):
            for r, g, b, a in row:
                xor += bytes((b, g, r, a))
    else:
        colours = VGA16 if depth == 4 else palette256()
        palette = b''.join(bytes((b, g, r, 0)) for r, g, b in colours)
        stride = row_bytes(size * depth)
        for row in reversed(pixels):
            indices = [nearest(colours, p[:3]) if p[3] >= 128 else 0 for p in row]
            line = bytearray()
            if depth == 8:
                line += bytes(indices)
            else:
                for i in range(0, size, 2):
                    line.append((indices[i] << 4) | (indices[i + 1] if i + 1 < size else 0))
            line += bytes(stride - len(line))
            xor += line
    mask = bytearray()
    stride = row_bytes(size)
    for row in reversed(pixels):
        line = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] < 128:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + palette + bytes(xor) + bytes(mask)


def main():
    images = [(size, depth, image(size, depth)) for size in SIZES for depth in DEPTHS]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, depth, data in images:
        colours = 16 if depth == 4 else 0
        out += struct.pack('<BBBBHHII', size, size, colours, 0, 1, depth, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
