// Where the running program's executable file is.
#pragma once

#include "platform/text16.h"

// Its full path; empty when it cannot be found.
String16 GetExecutablePath();

// The folder that holds it, ending with its separator; empty when it
// cannot be found.
String16 GetExecutableFolder();
