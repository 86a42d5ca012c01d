// Trusted roots from files, for systems without the registry's stores and
// for a caller that names its own: a PEM bundle, a DER certificate, or a
// folder of such files (not its subfolders). Each certificate read joins
// the one process-wide root set of root_store.h, which every verification
// route consults.
#pragma once

#include <cstdint>

#include "platform/text16.h"

// Files larger than this are not read as roots.
constexpr uint64_t ROOT_FILE_MAX_BYTES = 64ull << 20;

struct RootFilesSummary {
  uint32_t nFiles = 0;         // files read
  uint32_t nAdded = 0;         // certificates added (or already present)
  uint32_t nUnreadable = 0;    // certificates, blocks or files that did not read
  uint32_t nEllipticCurve = 0;  // certificates with elliptic-curve keys, which the
                                // profiles cannot use (not added)
};

enum RootFilesResult {
  ROOT_FILES_OK = 0,          // at least one root was added
  ROOT_FILES_NO_PATH,         // neither a readable file nor a folder
  ROOT_FILES_NONE_FOUND,      // read, but no certificate in it
  ROOT_FILES_NONE_USABLE,     // certificates, but none with a key the profiles use
};

// Adds the roots found at pszPath; *pSummary counts what was met.
RootFilesResult LoadRootFiles(const Char16* pszPath, RootFilesSummary* pSummary);

// The same for bytes already in memory (one file's content): PEM when it
// holds a certificate block, else one DER certificate spanning all of it.
void AddRootsFromBytes(const uint8_t* pb, uint64_t cb, RootFilesSummary* pSummary);
