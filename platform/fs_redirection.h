// 64-bit Windows runs a 32-bit program under WoW64, which sends the
// program's file calls for <windows>\System32 to the 32-bit system folder
// <windows>\SysWOW64. A scanner must see the real files under their own
// names: the calls that open, list, check and remove scanned paths turn the
// redirection off around themselves, and a call that must keep it on (one
// that loads libraries, as the shell's removal does) is given the path
// through the alias that reaches the real folder.
//
// Nothing changes for a program that is not under WoW64 (32-bit Windows,
// the x64 build, POSIX).
#pragma once

#include "platform/text16.h"

// Turns the redirection off on the calling thread while the object lives,
// when the process runs under WoW64. Nothing that may load a library may
// run while one exists (the loader would be sent to the 64-bit folder):
// keep it around the file call alone.
class CRealFileSystem {
 public:
  CRealFileSystem();
  ~CRealFileSystem();
  CRealFileSystem(const CRealFileSystem&) = delete;
  CRealFileSystem& operator=(const CRealFileSystem&) = delete;

 private:
  // What the system needs to turn it back on (POSIX has no use for them).
  [[maybe_unused]] void* m_pOldValue = nullptr;
  [[maybe_unused]] bool m_bTurnedOff = false;
};

// Whether this process runs under WoW64 (and so is redirected).
bool RunsUnderWow64();

// pszPath spelled for a call that runs with the redirection on: under WoW64
// its full path, with <windows>\System32 at its start spelled through
// <windows>\Sysnative; anywhere else, and for any other path, as it is.
String16 RealFileSystemSpelling(const Char16* pszPath);

// The text rule of the above: strFullPath with strWindowsDir followed by
// "\System32" at its start (ASCII case ignored; then a separator or the
// end) spelled strWindowsDir + "\Sysnative"; anything else as it is.
String16 SpellThroughSysnative(const String16& strFullPath, const String16& strWindowsDir);
