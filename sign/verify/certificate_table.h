// The entries of a PE image's certificate table (WIN_CERTIFICATE): an
// 8-byte header (length including the header, revision, type) and the
// entry's data, each entry starting 8-byte aligned after the previous one.
// Both profiles read the table through these, from a copy taken under the
// read guard, so no parse ever runs on the mapped view.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint16_t WIN_CERT_REVISION_2_0 = 0x0200;
constexpr uint16_t WIN_CERT_TYPE_PKCS_SIGNED_DATA = 0x0002;
constexpr uint32_t WIN_CERT_HEADER_SIZE = 8;

struct CertificateEntryHeader {
  uint32_t cbLength = 0;  // header included
  uint16_t wRevision = 0;
  uint16_t wType = 0;
};

// The header of the entry at pb; WIN_CERT_HEADER_SIZE bytes must be there.
CertificateEntryHeader ReadCertificateEntryHeader(const uint8_t* pb);

// Revision 2.0, PKCS#7 SignedData: the only entries that hold a signature.
bool IsSignatureEntry(const CertificateEntryHeader& header);

// Copies cb bytes at pbFrom, inside the mapped view [pbView, pbView +
// cbFile), into *pCopy. False when the view faulted while it was read.
// May throw std::bad_alloc.
bool CopyFromView(const uint8_t* pbView, uint32_t cbFile, const uint8_t* pbFrom, uint32_t cb,
                  std::vector<uint8_t>* pCopy);
