// Lists the entries of one folder, one at a time, in the order the system
// delivers them. The listing is released when the object goes.
//
// The folder is named by a search pattern: the folder, a separator and
// "*.*", which on Windows matches every name. POSIX understands only this
// pattern. "." and ".." are delivered like any other entry, as the Windows
// search does; callers pass over what they do not want.
#pragma once

#include <cstdint>

#include "platform/text16.h"

class CDirListing {
 public:
  CDirListing() = default;
  ~CDirListing() { Close(); }
  CDirListing(const CDirListing&) = delete;
  CDirListing& operator=(const CDirListing&) = delete;

  // Starts the listing; false when the folder cannot be listed.
  bool Open(const Char16* pszPattern);
  // Moves to the next entry (the first one on the first call); false when
  // there is none, for whatever reason.
  bool Next();
  void Close();

  // The current entry: its name, zero-terminated, and whether it is a folder.
  const Char16* Name() const { return m_strName.c_str(); }
  bool IsDirectory() const { return m_bDirectory; }

 private:
  String16 m_strName;
  bool m_bDirectory = false;
  bool m_bPending = false;  // Open has fetched an entry Next has not yet given
  intptr_t m_hFind = 0;     // Win32 find handle or POSIX DIR*, 0 when closed
};
