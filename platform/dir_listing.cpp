// The part of dir_listing.h that is the same on every system.
#include "platform/dir_listing.h"

bool CDirListing::Next() {
  if (m_bPending) {
    m_bPending = false;
    return true;
  }
  return m_hFind.IsValid() && ReadNext();
}

void CDirListing::Close() {
  m_hFind.Reset();
  m_bPending = false;
  m_strRoot.clear();
  m_strName.clear();
  m_bDirectory = false;
  m_bLeadsNowhere = false;
}
