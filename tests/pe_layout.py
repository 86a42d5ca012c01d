"""The PE layout the test scripts read and edit images by, as the programs
read it (common/pe_layout.h): any optional-header Magic but PE32+'s (0x20B)
is taken for PE32, so every script finds the certificate directory where
the signature routes look for it."""
import struct

DOS_OFFSET_LFANEW = 0x3C
NT_SIGNATURE = b"PE\0\0"
NT_OFFSET_MAGIC = 24
NT_OFFSET_CHECKSUM = 88
MAGIC_PE32PLUS = 0x20B
DATA_DIRECTORY_SIZE = 8
DIRECTORY_CERTIFICATE = 4


def lfanew(data):
    """e_lfanew: where the NT headers start."""
    return struct.unpack_from("<I", data, DOS_OFFSET_LFANEW)[0]


def data_directories(data):
    """Offset of the optional header's first data directory."""
    nt = lfanew(data)
    magic = struct.unpack_from("<H", data, nt + NT_OFFSET_MAGIC)[0]
    return nt + NT_OFFSET_MAGIC + (112 if magic == MAGIC_PE32PLUS else 96)


def certificate_entry(data):
    """Offset of the certificate table's directory entry (L + 152 for PE32,
    L + 168 for PE32+)."""
    return data_directories(data) + DIRECTORY_CERTIFICATE * DATA_DIRECTORY_SIZE


def checksum_offset(data):
    """Offset of the optional header's CheckSum."""
    return lfanew(data) + NT_OFFSET_CHECKSUM


def certificate_directory(data):
    """(offset, size) of the certificate table as its entry states them."""
    return struct.unpack_from("<II", data, certificate_entry(data))
