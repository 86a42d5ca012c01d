// POSIX implementation of system_error.h.
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

// Call this right after the failure, since later library calls may change errno.
uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }

String16 SystemErrorText(uint32_t nError) {
  return Utf8ToString16(std::strerror(static_cast<int>(nError)));
}
