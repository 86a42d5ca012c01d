// The modern profile's verdict on a file, in the tool's words: every
// signature it judged (each certificate-table entry, nested signatures,
// a catalog that lists the file), with signer, digest, signing time and
// the reason when it fails.
#pragma once

#include "sign/tool/file_verdicts.h"

// The roots must be loaded; strCatalogFolder is the catalog folder to
// search (empty: none); nTime the time to verify at in Unix seconds (0: now).
FileReport ModernVerdictOf(const Char16* pszPath, const String16& strCatalogFolder, int64_t nTime);
