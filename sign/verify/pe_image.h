// Where the Authenticode pieces of a PE image sit, read from a view of the
// whole file: the certificate table that carries the signature, and the
// three byte ranges that the image digest covers.
//
// Every field is read at its fixed place from e_lfanew (L): the optional
// header is taken to be the standard 224 bytes (PE32) or 240 bytes (PE32+)
// and SizeOfOptionalHeader is not consulted. Sums of offsets are formed in
// 64 bits, so a field near 4 GiB can never wrap around into the file.
#pragma once

#include <cstdint>

#include "common/pe_layout.h"
#include "sign/digest/digest_kind.h"

// The smallest file the routes take for a signed PE image.
constexpr uint32_t PE_MIN_SIGNED_SIZE = 320;

// The certificate table's directory entry (data directory 4) as the image
// states it, not yet judged.
struct PeCertificateDirectory {
  uint32_t dwNtHeaders = 0;  // L, e_lfanew
  bool bPe32Plus = false;    // optional header Magic 0x20B
  uint32_t dwEntry = 0;      // file offset of the entry: L + 152 (PE32) or L + 168 (PE32+)
  uint32_t dwTable = 0;      // its VirtualAddress field: the table's file offset T
  uint32_t cbTable = 0;      // its Size field
};

// Reads the directory entry: e_lfanew, the Magic and the 8-byte entry must
// lie inside the file. This is the one place that finds the entry; the
// embedded route, its signature check and the catalog digest all go
// through it.
bool ReadCertificateDirectory(const uint8_t* pbView, uint32_t cbFile, PeCertificateDirectory* pDir);

// The offset T of the certificate table when the image carries one that
// the embedded route accepts: a PE image whose certificate directory entry
// is non-zero and whose table ends exactly at the end of the file, with the
// section table inside the file. 0 when there is none.
uint32_t LocateCertificateTable(const uint8_t* pbView, uint32_t cbFile);

// The ranges fed to the image digest, in file order: everything before
// dwEnd except the CheckSum field and the certificate directory entry.
struct PeDigestRanges {
  uint32_t dwOffset[3];
  uint32_t cbLength[3];
};

// Fills the ranges for an image whose digested part ends at dwEnd (the
// certificate table offset, or the file size when there is no table).
// False when the headers do not lie in the file or dwEnd lies before the
// end of the certificate directory entry or beyond the file: no range may
// run backwards or outside the view.
bool GetPeDigestRanges(const uint8_t* pbView, uint32_t cbFile, uint32_t dwEnd,
                       PeDigestRanges* pRanges);

// The PE image digest: MD5 or SHA-1 of the three ranges ending at dwTable,
// written to pbDigest (nDigestKind bytes). False, with nothing written,
// when the ranges cannot be formed or the kind is neither.
bool ComputePeImageDigest(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable,
                          DigestKind nDigestKind, uint8_t* pbDigest);
