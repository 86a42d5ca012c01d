"""What the script-driven tests share: the failures gathered as they are
found, and a host path as a Windows program under Wine sees it."""

failures = []


def check(cond, what):
    """Records and prints a failure when cond does not hold."""
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def win_path(path, windows):
    """path as the program under test sees it: under Wine the Unix root is
    drive Z:."""
    return "Z:" + path.replace("/", "\\") if windows else path


def pe_machine(path):
    """"x86" or "x64": the machine a Windows program is built for."""
    data = open(path, "rb").read(4096)
    at = int.from_bytes(data[0x3C:0x40], "little")
    machine = int.from_bytes(data[at + 4:at + 6], "little")
    return {0x14C: "x86", 0x8664: "x64"}.get(machine, hex(machine))


def plant_signature(image, signatures):
    """A copy of the sweep's test program (tests/scan/sweep_target.cpp) with
    the first code signature (file offset, hex bytes) that fits inside its
    block of filler bytes written over it; None when none fits."""
    image = bytearray(image)
    start = image.find(b"\x5a" * 4096)
    end = start
    while 0 <= end < len(image) and image[end] == 0x5A:
        end += 1
    for offset, hexbytes in signatures:
        if 0 <= start <= offset and offset + 64 <= end:
            image[offset:offset + 64] = bytes.fromhex(hexbytes)
            return bytes(image)
    return None
