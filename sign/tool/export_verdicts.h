// The two exports' answers for a file, through the same export core and
// routes as Sign.dll (tool_system.h), with the roots already loaded.
#pragma once

#include "sign/tool/file_verdicts.h"

// CheckFileSign_Own's answer, its catalog route searching the folder of
// strCatalogPattern (the folder, a separator, "*.*"; empty: the system's, as
// in the export), with the certificate its rule took as the signer's.
ExportVerdict ClassicVerdict(const Char16* pszPath, const String16& strCatalogPattern);
// CheckFileSign_Com's answer; not available where there is no trust provider.
ExportVerdict SystemVerdict(const Char16* pszPath);
