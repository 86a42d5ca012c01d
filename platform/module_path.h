// The folder that holds the running program's executable file, ending with
// its separator; empty when it cannot be found.
#pragma once

#include "platform/text16.h"

String16 GetExecutableFolder();
