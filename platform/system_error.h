// The system's own words for an error number: errno on POSIX, a Win32
// error code on Windows.
#pragma once

#include <cstdint>

#include "platform/text16.h"

// The error of the calling thread's last failed system call.
uint32_t LastSystemError();
// Its text, without a trailing full stop or line end.
String16 SystemErrorText(uint32_t nError);
