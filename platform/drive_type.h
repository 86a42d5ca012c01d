// The kind of drive a root path such as "C:\\" names. POSIX has no drive
// letters: every root answers DRIVE_NO_ROOT_DIR there.
#pragma once

#include "platform/text16.h"

enum {
  DRIVE_KIND_UNKNOWN = 0,
  DRIVE_KIND_NO_ROOT_DIR = 1,
  DRIVE_KIND_REMOVABLE = 2,
  DRIVE_KIND_FIXED = 3,
  DRIVE_KIND_REMOTE = 4,
  DRIVE_KIND_CDROM = 5,
  DRIVE_KIND_RAMDISK = 6,
};

int GetDriveKind(const Char16* pszRoot);
