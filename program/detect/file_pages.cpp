#include "program/detect/file_pages.h"

#include <cstring>

#include "common/little_endian.h"

CFilePages::CFilePages(CPositionedFile& file)
    : m_file(file), m_cbFile(file.Size() <= DETECT_MAX_FILE_SIZE ? static_cast<uint32_t>(file.Size()) : 0) {}

bool CFilePages::ReadHeaders(uint64_t qwOffset, uint32_t cb, uint8_t* pb) {
  if (!IsInBounds(m_cbFile, qwOffset, cb)) return false;
  bool bHeld = qwOffset >= m_qwBlockStart && qwOffset - m_qwBlockStart + cb <= m_cbBlock;
  if (!bHeld) {
    if (cb > BLOCK_SIZE) return ReadWindow(qwOffset, cb, pb);
    // A block from here on, as much of it as the file holds: the fields
    // and section headers that follow come from it too.
    uint32_t cbWant = m_cbFile - static_cast<uint32_t>(qwOffset) < BLOCK_SIZE
                          ? m_cbFile - static_cast<uint32_t>(qwOffset)
                          : BLOCK_SIZE;
    size_t cbRead = m_file.ReadAt(qwOffset, m_rgbBlock, cbWant);
    m_qwBlockStart = qwOffset;
    m_cbBlock = static_cast<uint32_t>(cbRead);
    if (cbRead < cb) return false;
  }
  std::memcpy(pb, m_rgbBlock + (qwOffset - m_qwBlockStart), cb);
  return true;
}

bool CFilePages::ReadWindow(uint64_t qwOffset, uint32_t cb, uint8_t* pb) {
  if (!IsInBounds(m_cbFile, qwOffset, cb)) return false;
  return m_file.ReadAt(qwOffset, pb, cb) == cb;
}
