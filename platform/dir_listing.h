// Lists the entries of one folder, one at a time, in the order the system
// delivers them, or the one entry a path names. The listing is released
// when the object goes.
//
// A pattern is either a folder followed by a separator and "*.*" (every
// entry of the folder; "." and ".." are delivered like any other entry, as
// the Windows search does, and callers pass over what they do not want) or
// the path of one entry (that entry alone). POSIX understands only these
// two forms. Each entry's full path is the absolute folder of the pattern
// followed by the entry's name.
//
// An entry is a folder when it is one or leads to one (on POSIX a link to a
// folder, as a Windows search reports a folder junction); everything else
// counts as a file. A link whose target is missing leads nowhere: on POSIX
// any such link (its kind is its target's), on Windows a folder link or
// junction (the search still reports it as a folder). On POSIX the separator is "/", and a relative pattern is
// made absolute against the working folder, with "." and ".." folded away
// as the path's text says (links are not resolved).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os_handles.h"
#include "platform/text16.h"


// The Windows search takes patterns shorter than this (MAX_PATH); a caller
// that must behave the same everywhere refuses longer ones itself.
constexpr size_t SEARCH_PATTERN_MAX = 260;

// Attribute bits of a path; ATTRIBUTES_INVALID (every bit set) when they
// cannot be read.
constexpr uint32_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t ATTRIBUTES_INVALID = 0xFFFFFFFF;
uint32_t GetPathAttributes(const Char16* pszPath);

// What makes a folder the same folder by whatever path it is reached (a
// link, a junction): on POSIX its device and inode, on Windows its volume's
// serial number and its file ID.
struct FolderIdentity {
  uint64_t qwVolume = 0;
  uint64_t qwFile = 0;
  bool operator<(const FolderIdentity& other) const {
    return qwVolume != other.qwVolume ? qwVolume < other.qwVolume : qwFile < other.qwFile;
  }
};

// The identity of the folder pszPath leads to (through links); false when
// it cannot be taken.
bool GetFolderIdentity(const Char16* pszPath, FolderIdentity* pIdentity);

class CDirListing {
 public:
  CDirListing() = default;
  ~CDirListing() { Close(); }
  CDirListing(const CDirListing&) = delete;
  CDirListing& operator=(const CDirListing&) = delete;

  // Starts the listing; false when the pattern names nothing that can be
  // listed.
  bool Open(const Char16* pszPattern);
  // Moves to the next entry (the first one on the first call); false when
  // there is none, for whatever reason.
  bool Next();
  void Close();

  // The current entry: its name, zero-terminated, and whether it is a folder.
  const Char16* Name() const { return m_strName.c_str(); }
  bool IsDirectory() const { return m_bDirectory; }
  bool IsDots() const { return m_strName == u"." || m_strName == u".."; }
  // A link (above) whose target is missing: there is nothing to read.
  bool LeadsNowhere() const { return m_bLeadsNowhere; }
  // The absolute folder of the pattern followed by the entry's name.
  String16 FullPath() const { return m_strRoot + m_strName; }

 private:
  bool ReadNext();  // the system's next entry into name and kind

  String16 m_strRoot;  // absolute folder of the pattern, with its separator
  String16 m_strName;
  bool m_bDirectory = false;
  bool m_bLeadsNowhere = false;
  bool m_bPending = false;  // Open has fetched an entry Next has not yet given
  ListingHandle m_hFind;    // none for a pattern that named one entry on POSIX
};
