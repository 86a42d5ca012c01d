/*
 * Decodes tag-length-value elements and steps a cursor through a byte range. ReadElement does all
 * the length and bounds arithmetic. ReadAny, Skip and Enter call it with a local element, and only
 * once it succeeds, with the right tag where one is asked for, do they move m_pbPos and fill the
 * caller's element.
 */
#include "sign/pkcs7/der_reader.h"

#include <cstddef>
#include <cstring>

bool ReadElement(const uint8_t* pbPos, const uint8_t* pbEnd, DerElement* pElement) {
  if (pbPos == nullptr || pbEnd == nullptr || pbPos > pbEnd) return false;
  // Everything below is measured against what is left, never by forming a
  // pointer past pbEnd.
  const size_t cbLeft = static_cast<size_t>(pbEnd - pbPos);
  if (cbLeft < 2) return false;
  const uint8_t bLength = pbPos[1];
  size_t cbLengthBytes = 0;
  if (bLength >= 0x81 && bLength <= 0x83) cbLengthBytes = bLength - 0x80u;
  const size_t cbHeader = 2 + cbLengthBytes;
  if (cbLeft < cbHeader) return false;
  uint32_t cbContent = bLength;
  if (cbLengthBytes != 0) {
    cbContent = 0;
    // For 30 82 01 02 the header is 4 bytes and the content length is (0x01 << 8) | 0x02 = 258.
    for (size_t i = 0; i < cbLengthBytes; ++i) cbContent = (cbContent << 8) | pbPos[2 + i];
  }
  // The subtraction cannot wrap, because cbLeft was found to be at least cbHeader above.
  if (cbLeft - cbHeader < cbContent) return false;
  pElement->bTag = pbPos[0];
  pElement->pbContent = pbPos + cbHeader;
  pElement->cbContent = cbContent;
  pElement->pbNext = pbPos + cbHeader + cbContent;
  return true;
}

DerCursor::DerCursor(const uint8_t* pbPos, const uint8_t* pbEnd) {
  // An invalid pair leaves both members null, which the reads test for.
  if (pbPos != nullptr && pbEnd != nullptr && pbPos <= pbEnd) {
    m_pbPos = pbPos;
    m_pbEnd = pbEnd;
  }
}

bool DerCursor::Before(const uint8_t* pbLimit) const {
  return m_pbPos != nullptr && m_pbPos < pbLimit && m_pbPos < m_pbEnd;
}

bool DerCursor::PeekTag(uint8_t* pbTag) const {
  if (m_pbPos == nullptr || m_pbPos >= m_pbEnd) return false;
  *pbTag = *m_pbPos;
  return true;
}

bool DerCursor::ReadAny(DerElement* pElement) {
  DerElement element;
  if (!ReadElement(m_pbPos, m_pbEnd, &element)) return false;
  m_pbPos = element.pbNext;
  if (pElement != nullptr) *pElement = element;
  return true;
}

bool DerCursor::Skip(uint8_t bTag, DerElement* pElement) {
  DerElement element;
  if (!ReadElement(m_pbPos, m_pbEnd, &element) || element.bTag != bTag) return false;
  m_pbPos = element.pbNext;
  if (pElement != nullptr) *pElement = element;
  return true;
}

bool DerCursor::Enter(uint8_t bTag, DerElement* pElement) {
  DerElement element;
  if (!ReadElement(m_pbPos, m_pbEnd, &element) || element.bTag != bTag) return false;
  // m_pbEnd stays as it was, so reads can run on past this element; a caller that must stop at its
  // end compares against pbNext.
  m_pbPos = element.pbContent;
  if (pElement != nullptr) *pElement = element;
  return true;
}

bool DerCursor::ExpectBytes(const uint8_t* pbExpected, uint32_t cb) {
  if (m_pbPos == nullptr || static_cast<size_t>(m_pbEnd - m_pbPos) < cb) return false;
  // With cb 0 nothing is compared and pbExpected is not touched.
  if (cb != 0 && std::memcmp(m_pbPos, pbExpected, cb) != 0) return false;
  m_pbPos += cb;
  return true;
}
