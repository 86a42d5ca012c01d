// One SignerInfo of a PKCS#7 / CMS SignedData with every field, read in
// place: the timestamp countersignatures, the signers of timestamp tokens
// and the signers of nested signatures all have this shape.
//
// Unlike the Authenticode reader of signed_data.h, every element here is
// bounded by the element that contains it, the version is 1 or 3 (or 0, as
// some timestamp services write it), the
// signer is named by issuer and serial number or (version 3) by a subject
// key identifier, and the algorithms are kept as their identifiers for the
// caller to judge. Nothing is verified here.
#pragma once

#include <cstdint>

#include "sign/pkcs7/der_reader.h"

struct SignerInfoView {
  uint32_t dwVersion = 0;
  const uint8_t* pbIssuerName = nullptr;  // content octets of the issuer Name
  uint32_t cbIssuerName = 0;
  const uint8_t* pbSerial = nullptr;      // the serial INTEGER's content
  uint32_t cbSerial = 0;
  const uint8_t* pbSubjectKeyId = nullptr;  // version 3 signers named by key identifier
  uint32_t cbSubjectKeyId = 0;
  DerElement digestAlgorithm;     // the digest algorithm's OBJECT IDENTIFIER
  const uint8_t* pbAuthAttrs = nullptr;  // authenticated attributes, from the 0xA0 tag
  uint32_t cbAuthAttrs = 0;
  DerElement signatureAlgorithm;  // the whole AlgorithmIdentifier SEQUENCE
  DerElement signatureOid;        // its OBJECT IDENTIFIER
  const uint8_t* pbEncryptedDigest = nullptr;  // the signature value
  uint32_t cbEncryptedDigest = 0;
  const uint8_t* pbUnauthAttrs = nullptr;  // unauthenticated attributes' content (after 0xA1)
  uint32_t cbUnauthAttrs = 0;
};

// Reads the SignerInfo SEQUENCE at pbPos, which must lie before pbEnd.
// On success fills *pView (from empty) and, when ppbNext is not null, sets
// it after the SEQUENCE. On failure *pView is left empty.
bool ParseSignerInfo(const uint8_t* pbPos, const uint8_t* pbEnd, SignerInfoView* pView,
                     const uint8_t** ppbNext);

// The first attribute of the run pbAttrs..+cbAttrs (a SET's content) whose
// type is the identifier pbOid (cbOid content bytes): 1 with *pValues set
// to its SET of values, 0 when no attribute has that type, -1 when the run
// is not a run of SEQUENCE { OBJECT IDENTIFIER, SET } attributes up to the
// point where the search ended. On 1, *ppbNext (when not null) is set after
// the attribute found, where a search for the next one can start.
int FindAttribute(const uint8_t* pbAttrs, uint32_t cbAttrs, const uint8_t* pbOid, uint32_t cbOid,
                  DerElement* pValues, const uint8_t** ppbNext = nullptr);

// The content octets of the SET of an 0xA0 authenticated-attributes element
// as SignerInfoView keeps it (tag, length, content): the run to search.
bool AuthAttrsContent(const SignerInfoView& view, const uint8_t** ppbAttrs, uint32_t* pcbAttrs);
