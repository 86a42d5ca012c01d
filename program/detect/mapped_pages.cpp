/*
 * Serves header and window reads alike with one bounds-checked, guarded copy.
 */
#include "program/detect/mapped_pages.h"

#include <cstring>

#include "common/little_endian.h"
#include "platform/read_guard.h"

CMappedPages::CMappedPages(const uint8_t* pBase, size_t cb)
    : m_pBase(pBase), m_cbFile(pBase != nullptr && cb <= DETECT_MAX_FILE_SIZE ? static_cast<uint32_t>(cb) : 0) {}

bool CMappedPages::Copy(uint64_t qwOffset, uint32_t cb, uint8_t* pb) const {
  // Must pass before pFrom is formed: pointer arithmetic past the view is itself undefined.
  if (!IsInBounds(m_cbFile, qwOffset, cb)) return false;
  const uint8_t* pFrom = m_pBase + qwOffset;
  return GuardedRead(m_pBase, m_cbFile, [&] { std::memcpy(pb, pFrom, cb); });
}
