#!/usr/bin/env python3
"""Inspects a built Torvane.exe: PE kind and subsystem, the manifest, dialog
template 102, icon group 128, the carried library (equal to the Sign.dll of
the same build) and the imported DLLs.

Usage: inspect_build.py TORVANE.EXE SIGN.DLL x86|amd64
Exits 0 when all holds, 1 with the list of faults otherwise (a build that
is missing is a fault: there is nothing to inspect)."""
import os
import struct
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dialog_template  # noqa: E402
import pe_image  # noqa: E402

WS_POPUP, WS_CHILD, WS_VISIBLE, WS_CAPTION = 0x80000000, 0x40000000, 0x10000000, 0x00C00000
WS_BORDER, WS_SYSMENU, WS_GROUP, WS_TABSTOP, WS_MINIMIZEBOX = 0x00800000, 0x00080000, 0x00020000, 0x00010000, 0x00020000
DS_MODALFRAME, DS_SETFONT, DS_FIXEDSYS = 0x80, 0x40, 0x08
WS_EX_APPWINDOW, WS_EX_WINDOWEDGE, WS_EX_ACCEPTFILES, WS_EX_STATICEDGE = 0x40000, 0x100, 0x10, 0x20000
LVS_REPORT, LVS_SINGLESEL, LVS_ALIGNLEFT = 0x1, 0x4, 0x800
ES_AUTOHSCROLL = 0x80

BUTTON = WS_CHILD | WS_VISIBLE | WS_TABSTOP
STATIC = WS_CHILD | WS_VISIBLE | WS_GROUP
S = '\u3000'

DIALOG_STYLE = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS
DIALOG_EX_STYLE = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES
DIALOG_TITLE = '"Sablemar"勒索者病毒专杀工具'

# id, class, title, style, extended style, x, y, w, h -- in template order.
CONTROLS = [
    (1003, 'button', S + '开' + S + '始' + S, BUTTON, WS_EX_STATICEDGE, 147, 185, 64, 21),
    (1007, 'syslistview32', '', WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_ALIGNLEFT,
     0, 6, 24, 398, 157),
    (1010, 'static', '状态', STATIC, 0, 7, 187, 140, 8),
    (1011, 'static', '结果', STATIC, 0, 7, 196, 139, 8),
    (1006, 'static', '', STATIC, WS_EX_STATICEDGE, 6, 210, 398, 18),
    (1028, 'button', '浏览', BUTTON, 0, 266, 7, 50, 14),
    (1029, 'edit', '', WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 43, 7, 214, 14),
    (-1, 'static', '扫描路径：', STATIC, 0, 9, 9, 35, 8),
    (1012, 'button', ' 删 除 病 毒' + S, BUTTON, WS_EX_STATICEDGE, 349, 185, 56, 21),
    (1009, 'button', S + '暂' + S + '停' + S, BUTTON, WS_EX_STATICEDGE, 215, 185, 63, 21),
    (1016, 'button', S + '全' + S + '选' + S, BUTTON, WS_EX_STATICEDGE, 282, 185, 63, 21),
]

# Libraries the loader always takes from the system folder (KnownDLLs): the
# program imports no other, since an import is loaded before the program
# can restrict the search, and any other would be searched first in the
# program's folder (comctl32.dll is loaded at run time).
SYSTEM_DLLS = {'kernel32.dll', 'user32.dll', 'gdi32.dll', 'shell32.dll', 'ole32.dll',
               'advapi32.dll', 'psapi.dll', 'shlwapi.dll', 'msvcrt.dll',
               'comdlg32.dll', 'oleaut32.dll', 'ntdll.dll'}

ASM = '{urn:schemas-microsoft-com:asm.v1}'
ASM3 = '{urn:schemas-microsoft-com:asm.v3}'


def one(resources, rtype, name):
    found = [v for (t, n, _), v in resources.items() if t == rtype and n == name]
    return found[0] if len(found) == 1 else None


def check_manifest(resources, arch, faults):
    manifests = [k for k in resources if k[0] == 24]
    if [k[1] for k in manifests] != [1]:
        faults.append('manifest resources: %r (want exactly type 24 id 1)' % manifests)
        return
    root = ET.fromstring(resources[manifests[0]])
    level = root.find('.//%srequestedExecutionLevel' % ASM3)
    if level is None or level.get('level') != 'requireAdministrator' or level.get('uiAccess') != 'false':
        faults.append('execution level: %r' % (level.attrib if level is not None else None))
    ident = [e for e in root.iter('%sassemblyIdentity' % ASM) if e.get('name') == 'Microsoft.Windows.Common-Controls']
    if len(ident) != 1 or ident[0].get('version') != '6.0.0.0' or ident[0].get('processorArchitecture') != arch \
            or ident[0].get('language') != '*' or ident[0].get('type') != 'win32':
        faults.append('common controls dependency: %r' % [e.attrib for e in ident])
    dpi = [e for e in root.iter() if e.tag.endswith('}dpiAware')]
    if len(dpi) != 1 or dpi[0].text.strip().lower() != 'true':
        faults.append('dpiAware: %r' % [e.text for e in dpi])


def check_dialog(resources, faults):
    data = one(resources, 5, 102)
    if data is None:
        faults.append('dialog 102 missing')
        return
    d = dialog_template.decode(data)
    want = dict(style=DIALOG_STYLE, ex_style=DIALOG_EX_STYLE, rect=(0, 0, 411, 235), menu='', cls='',
                title=DIALOG_TITLE, font=(9, 0, 0, 0, 'MS Shell Dlg'))
    for key, value in want.items():
        if d[key] != value:
            faults.append('dialog %s: %r, want %r' % (key, d[key], value))
    got = [(c['id'], str(c['cls']).lower(), c['title'], c['style'], c['ex_style']) + c['rect'] for c in d['controls']]
    if got != CONTROLS:
        for g, w in zip(got + [None] * len(CONTROLS), CONTROLS + [None] * len(got)):
            if g != w:
                faults.append('control: %r, want %r' % (g, w))


def check_icons(resources, faults):
    group = one(resources, 14, 128)
    if group is None:
        faults.append('icon group 128 missing')
        return
    _, kind, count = struct.unpack_from('<HHH', group, 0)
    seen = set()
    for i in range(count):
        w, h, colours, _, planes, bits, size, icon_id = struct.unpack_from('<BBBBHHIH', group, 6 + 14 * i)
        icon = one(resources, 3, icon_id)
        if icon is None:
            faults.append('icon %d missing' % icon_id)
            continue
        bi_w, bi_h, _, bi_bits = struct.unpack_from('<iiHH', icon, 4)
        if (bi_w, bi_h, bi_bits) != (w, 2 * h, bits) or len(icon) != size:
            faults.append('icon %d header %r disagrees with group entry %r' % (icon_id, (bi_w, bi_h, bi_bits), (w, h, bits)))
        seen.add((w, h, bits))
    want = {(s, s, b) for s in (48, 32, 24, 16) for b in (4, 8, 32)}
    if kind != 1 or count != 12 or seen != want:
        faults.append('icon group: %d images %r, want %r' % (count, sorted(seen), sorted(want)))


def main():
    exe, dll, arch = sys.argv[1:4]
    if not (os.path.exists(exe) and os.path.exists(dll)):
        print('FAIL: build to inspect is missing: %s, %s' % (exe, dll))
        return 1
    pe = pe_image.PeImage(open(exe, 'rb').read())
    faults = []
    want_machine, want_magic = (0x14C, 0x10B) if arch == 'x86' else (0x8664, 0x20B)
    if (pe.machine, pe.magic, pe.subsystem) != (want_machine, want_magic, 2):
        faults.append('machine/magic/subsystem %#x/%#x/%d, want %#x/%#x/2 (GUI)' %
                      (pe.machine, pe.magic, pe.subsystem, want_machine, want_magic))
    if pe.characteristics & 0x2000:
        faults.append('image is a DLL')
    resources = pe.resources()
    check_manifest(resources, arch, faults)
    check_dialog(resources, faults)
    check_icons(resources, faults)
    carried = one(resources, 'EXZIP1', 'IDR_EXZIP1')
    if carried is None or carried != open(dll, 'rb').read():
        faults.append('EXZIP1/IDR_EXZIP1 is not the bytes of %s' % dll)
    foreign = [n for n in pe.imports() if n.lower() not in SYSTEM_DLLS]
    if foreign:
        faults.append('imports beyond the system DLLs: %r' % foreign)
    for f in faults:
        print('FAULT:', f)
    print('%s: %s' % (exe, 'as expected' if not faults else '%d faults' % len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
