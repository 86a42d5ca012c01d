// The two exports' answers for a file, through the same export core and
// routes as Sign.dll (tool_system.h), with the roots already loaded.
#pragma once

#include "sign/tool/file_verdicts.h"

// The catalog folder CheckFileSign_Own's catalog route searches here (as a
// search pattern: the folder, a separator, "*.*"); empty: the system's, as
// in the export.
void SetClassicCatalogPattern(const String16& strPattern);

// CheckFileSign_Own's answer.
ExportVerdict ClassicVerdict(const Char16* pszPath);
// CheckFileSign_Com's answer; not available where there is no trust provider.
ExportVerdict SystemVerdict(const Char16* pszPath);
