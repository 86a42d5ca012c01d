// Reading DER elements out of untrusted bytes.
//
// Tags are single bytes (no high-tag-number form). The length byte b after
// the tag reads as follows: 0x81, 0x82 and 0x83 are followed by one, two or
// three big-endian length bytes; every other value, 0x80 and 0x84..0xFF
// included, is the length itself. There is no indefinite length and no
// length above 0xFFFFFF. These rules are what the signatures we read were
// written against; keep them even where plain DER would refuse.
//
// An element is accepted when its tag, its length bytes and its whole
// content lie before the bound E handed in. The classic readers hand in the
// end of the certificate-table entry for every element; the modern ones hand
// in the end of the element that contains it. Nothing read here can leave
// [pbPos, E).
#pragma once

#include <cstdint>

// The tag bytes the readers meet.
constexpr uint8_t DER_TAG_BOOLEAN = 0x01;
constexpr uint8_t DER_TAG_INTEGER = 0x02;
constexpr uint8_t DER_TAG_BIT_STRING = 0x03;
constexpr uint8_t DER_TAG_OCTET_STRING = 0x04;
constexpr uint8_t DER_TAG_NULL = 0x05;
constexpr uint8_t DER_TAG_OID = 0x06;
constexpr uint8_t DER_TAG_UTC_TIME = 0x17;
constexpr uint8_t DER_TAG_GENERALIZED_TIME = 0x18;
constexpr uint8_t DER_TAG_SEQUENCE = 0x30;
constexpr uint8_t DER_TAG_SET = 0x31;
constexpr uint8_t DER_TAG_IMPLICIT_0 = 0x80;  // [0], primitive
constexpr uint8_t DER_TAG_IMPLICIT_2 = 0x82;  // [2], primitive
constexpr uint8_t DER_TAG_CONTEXT_0 = 0xA0;   // [0], constructed
constexpr uint8_t DER_TAG_CONTEXT_1 = 0xA1;   // [1], constructed
constexpr uint8_t DER_TAG_CONTEXT_3 = 0xA3;   // [3], constructed

struct DerElement {
  uint8_t bTag = 0;
  const uint8_t* pbContent = nullptr;  // first content byte
  uint32_t cbContent = 0;
  const uint8_t* pbNext = nullptr;     // first byte after the element
};

// Reads the element whose tag byte is at pbPos. Fails (and leaves *pElement
// untouched) when the element does not lie wholly in [pbPos, pbEnd), or when
// pbPos is null or past pbEnd.
bool ReadElement(const uint8_t* pbPos, const uint8_t* pbEnd, DerElement* pElement);

// A position inside [start, E) that moves forward only by successful reads.
// Every read answers whether it succeeded; a failed read moves nothing.
class DerCursor {
 public:
  DerCursor() = default;
  // An invalid pair (null, or pbPos past pbEnd) gives a cursor on which
  // every read fails.
  DerCursor(const uint8_t* pbPos, const uint8_t* pbEnd);

  const uint8_t* Pos() const { return m_pbPos; }
  const uint8_t* End() const { return m_pbEnd; }
  // True while the cursor stands before pbLimit (and before E).
  bool Before(const uint8_t* pbLimit) const;

  // The byte at the cursor, without moving; fails at E.
  bool PeekTag(uint8_t* pbTag) const;
  // Reads any element and moves past it.
  bool ReadAny(DerElement* pElement);
  // Reads an element that must carry bTag and moves past it ("skipped whole").
  bool Skip(uint8_t bTag, DerElement* pElement = nullptr);
  // Reads an element that must carry bTag and moves to its first content
  // byte ("entered").
  bool Enter(uint8_t bTag, DerElement* pElement = nullptr);
  // Moves past cb bytes that must equal pbExpected exactly.
  bool ExpectBytes(const uint8_t* pbExpected, uint32_t cb);

 private:
  const uint8_t* m_pbPos = nullptr;
  const uint8_t* m_pbEnd = nullptr;
};
