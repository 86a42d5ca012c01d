"""Bounded DER element walking and the PE certificate table, for the test
scripts that pick certificates and signer records out of real signed files.
Every read checks its end first: the files are outside bytes."""
import struct


def header(b, i, end):
    """(tag, content start, content length) of the element at i, or None."""
    if i + 2 > end:
        return None
    tag, n = b[i], b[i + 1]
    j = i + 2
    if n & 0x80:
        k = n & 0x7F
        if k == 0 or k > 4 or j + k > end:
            return None
        n = int.from_bytes(b[j:j + k], "big")
        j += k
    return (tag, j, n) if j + n <= end else None


def children(b, i, end):
    """(start, tag, content, length) of the elements that read, up to the
    first that does not."""
    out = []
    while i < end:
        h = header(b, i, end)
        if h is None:
            break
        out.append((i,) + h)
        i = h[1] + h[2]
    return out


def certificate_directory(data):
    """(offset, size) of the PE image's certificate table."""
    lfanew = struct.unpack_from("<I", data, 0x3C)[0]
    magic = struct.unpack_from("<H", data, lfanew + 24)[0]
    directory = lfanew + 24 + (128 if magic == 0x10B else 144)
    return struct.unpack_from("<II", data, directory)
