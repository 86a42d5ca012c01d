// The two exports' answers for a file, through the same export core and
// routes as Sign.dll (tool_system.h), with the roots already loaded.
#pragma once

#include "sign/tool/file_verdicts.h"

// CheckFileSign_Own's answer.
ExportVerdict ClassicVerdict(const Char16* pszPath);
// CheckFileSign_Com's answer; not available where there is no trust provider.
ExportVerdict SystemVerdict(const Char16* pszPath);
