"""Decodes an extended dialog template (DLGTEMPLATEEX) into plain values."""
import struct

ATOMS = {0x80: 'Button', 0x81: 'Edit', 0x82: 'Static', 0x83: 'ListBox', 0x84: 'ScrollBar', 0x85: 'ComboBox'}


def _sz_or_ord(data, off):
    if struct.unpack_from('<H', data, off)[0] == 0xFFFF:
        return struct.unpack_from('<H', data, off + 2)[0], off + 4
    end = off
    while struct.unpack_from('<H', data, end)[0] != 0:
        end += 2
    return data[off:end].decode('utf-16-le'), end + 2


def _align4(off):
    return (off + 3) & ~3


def decode(data):
    ver, sig, help_id, ex_style, style, count, x, y, cx, cy = struct.unpack_from('<HHIIIHhhhh', data, 0)
    if (ver, sig) != (1, 0xFFFF):
        raise ValueError('not an extended dialog template')
    off = 26
    menu, off = _sz_or_ord(data, off)
    cls, off = _sz_or_ord(data, off)
    title, off = _sz_or_ord(data, off)
    dialog = dict(style=style, ex_style=ex_style, rect=(x, y, cx, cy), menu=menu, cls=cls, title=title,
                  controls=[])
    if style & 0x40:  # DS_SETFONT
        point, weight, italic, charset = struct.unpack_from('<HHBB', data, off)
        face, off = _sz_or_ord(data, off + 6)
        dialog['font'] = (point, weight, italic, charset, face)
    for _ in range(count):
        off = _align4(off)
        c_help, c_ex, c_style, cx_, cy_, cw, ch, cid = struct.unpack_from('<IIIhhhhi', data, off)
        off += 24
        c_cls, off = _sz_or_ord(data, off)
        c_title, off = _sz_or_ord(data, off)
        extra = struct.unpack_from('<H', data, off)[0]
        off += 2 + extra
        if isinstance(c_cls, int):
            c_cls = ATOMS.get(c_cls, c_cls)
        dialog['controls'].append(dict(id=cid, cls=c_cls, title=c_title, style=c_style, ex_style=c_ex,
                                       rect=(cx_, cy_, cw, ch)))
    return dialog
