// Builds catalog files for tests, fuzzing and benchmarks: a signed-data
// ContentInfo around a certificate trust list whose members carry their
// digest in an indirect-data attribute, as the system's catalogs do. Every
// switch below makes one departure from that shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// One element: the tag, the shortest length form (up to three length bytes)
// and the content.
Bytes DerEncode(uint8_t bTag, const Bytes& content);
// Concatenation of the parts.
Bytes DerConcat(std::initializer_list<Bytes> parts);

struct CatalogMember {
  Bytes digest;                     // the member digest (20 bytes for SHA-1)
  std::u16string strName = u"file.dll";
  bool bIndirectData = true;        // carries the indirect-data attribute
  bool bNameBeforeDigest = true;    // a name attribute precedes it
  bool bFlatDigest = false;         // the digest stands without its digest info
};

struct CatalogLayout {
  std::vector<CatalogMember> members;
  bool bListVersion = false;       // trust list opens with a version number
  bool bSequenceNumber = false;    // a sequence number after the identifier
  bool bNextUpdate = false;        // a next-update time after this-update
  bool bListIdLength80 = false;    // identifier of 128 bytes, length byte 0x80
  bool bDataContentType = false;   // outer content type data, not signedData
  bool bOtherListType = false;     // inner content type other than a trust list
  size_t cbSigner = 600;           // bytes of certificates and signer info after
};

Bytes BuildCatalog(const CatalogLayout& layout);

// A catalog of about cbTarget bytes: members with pseudo-random digests from
// nSeed, then the given digest as the last member when pbLast is not null.
Bytes BuildSizedCatalog(size_t cbTarget, uint32_t nSeed, const uint8_t* pbLast);

// The SHA-1 digest of the bytes.
Bytes Sha1Of(const Bytes& data);
