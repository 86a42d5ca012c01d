// Read-only keys below HKEY_LOCAL_MACHINE, opened by path with the ANSI
// registry calls. Nothing here ever writes to the registry.
//
// POSIX has no registry. There a folder tree stands in for it: a key is a
// folder (its path's backslashes become folder separators), a value is a
// file of the key's folder named by the value's name, and subkeys are
// enumerated in byte order of their names, as the registry lists them.
// The tree's root is named by SetMachineRegistryFolder; until then every
// key fails to open, as on a machine without those keys.
#pragma once

#include <cstdint>

#include "platform/os_handles.h"

class CMachineRegistryKey {
 public:
  CMachineRegistryKey() = default;
  ~CMachineRegistryKey() { Close(); }
  CMachineRegistryKey(const CMachineRegistryKey&) = delete;
  CMachineRegistryKey& operator=(const CMachineRegistryKey&) = delete;

  // Opens the key at pszPath (relative to HKEY_LOCAL_MACHINE, backslash
  // separated, a trailing backslash allowed) for reading.
  bool Open(const char* pszPath);
  void Close();

  // The name of the subkey at nIndex into pszName (cchName bytes, the
  // terminating zero included). False past the last subkey, and for a name
  // that does not fit.
  bool EnumSubkey(uint32_t nIndex, char* pszName, uint32_t cchName);

  // The data of the value pszValue into pbData (*pcbData bytes of room);
  // on success *pcbData is its length. False when the value is missing or
  // longer than the room.
  bool QueryValue(const char* pszValue, uint8_t* pbData, uint32_t* pcbData);

 private:
  MachineKeyState m_key;
};

// POSIX only: the folder that stands in for HKEY_LOCAL_MACHINE (null or
// empty: none). Process-wide; set it before keys are opened.
void SetMachineRegistryFolder(const char* pszFolder);
