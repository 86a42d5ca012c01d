// sign-verify's output for one file: a block of text lines, or one JSON
// object on one line. Both are UTF-8.
#pragma once

#include <string>

#include "sign/tool/file_verdicts.h"

std::string VerdictText(const FileVerdicts& verdicts);
std::string VerdictJson(const FileVerdicts& verdicts);
