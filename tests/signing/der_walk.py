"""Bounded DER element walking and the PE certificate table, for the test
scripts that pick certificates and signer records out of real signed files.
Every read checks its end first: the files are outside bytes."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# fetch_npm_signed.sh takes certificate_directory from here.
from pe_layout import certificate_directory  # noqa: E402,F401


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
