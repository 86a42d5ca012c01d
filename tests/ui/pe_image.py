"""Reads what the inspection needs from a PE image: header fields, the
imported DLLs and the resources, each checked against the file's bounds."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from pe_layout import DOS_OFFSET_LFANEW, NT_SIGNATURE, data_directories  # noqa: E402


class PeError(Exception):
    pass


class PeImage:
    def __init__(self, data):
        self.data = data
        if data[:2] != b'MZ' or len(data) < 0x40:
            raise PeError('no MZ header')
        pe = self.u32(DOS_OFFSET_LFANEW)
        if data[pe:pe + 4] != NT_SIGNATURE:
            raise PeError('no PE signature')
        self.machine, nsections = struct.unpack_from('<HH', data, pe + 4)
        opt_size = self.u16(pe + 20)
        self.characteristics = self.u16(pe + 22)
        opt = pe + 24
        self.magic = self.u16(opt)
        self.subsystem = self.u16(opt + 68)
        dirs = data_directories(data)
        ndirs = self.u32(dirs - 4)
        self.directories = [struct.unpack_from('<II', data, dirs + 8 * i) for i in range(min(ndirs, 16))]
        self.sections = []
        sec = opt + opt_size
        for i in range(nsections):
            name, vsize, va, rawsize, rawptr = struct.unpack_from('<8sIIII', data, sec + 40 * i)
            self.sections.append((name.rstrip(b'\0'), va, max(vsize, rawsize), rawptr, rawsize))

    def u16(self, off):
        return struct.unpack_from('<H', self.data, off)[0]

    def u32(self, off):
        return struct.unpack_from('<I', self.data, off)[0]

    def offset(self, rva):
        for _, va, size, rawptr, rawsize in self.sections:
            if va <= rva < va + size:
                if rva - va >= rawsize:
                    raise PeError('rva %#x not backed by file' % rva)
                return rawptr + rva - va
        raise PeError('rva %#x outside sections' % rva)

    def cstring(self, rva):
        off = self.offset(rva)
        end = self.data.index(b'\0', off)
        return self.data[off:end].decode('ascii')

    def imports(self):
        rva, size = self.directories[1]
        names = []
        if not rva:
            return names
        off = self.offset(rva)
        while True:
            desc = struct.unpack_from('<IIIII', self.data, off)
            if desc == (0, 0, 0, 0, 0):
                return names
            names.append(self.cstring(desc[3]))
            off += 20

    def resources(self):
        """{(type, name, lang): bytes}; type and name are ints or strings."""
        rva, _ = self.directories[2]
        base = self.offset(rva)
        found = {}

        def name_of(entry_name):
            if entry_name & 0x80000000:
                off = base + (entry_name & 0x7FFFFFFF)
                length = self.u16(off)
                return self.data[off + 2:off + 2 + 2 * length].decode('utf-16-le')
            return entry_name

        def walk(off, path):
            named, ids = struct.unpack_from('<HH', self.data, off + 12)
            for i in range(named + ids):
                entry_name, target = struct.unpack_from('<II', self.data, off + 16 + 8 * i)
                key = path + (name_of(entry_name),)
                if target & 0x80000000:
                    walk(base + (target & 0x7FFFFFFF), key)
                else:
                    data_rva, size = struct.unpack_from('<II', self.data, base + target)
                    start = self.offset(data_rva)
                    found[key] = self.data[start:start + size]

        walk(base, ())
        return found
