// POSIX implementation of drive_type.h: there are no drive letters.
#include "platform/drive_type.h"

int GetDriveKind(const Char16* /*pszRoot*/) { return DRIVE_KIND_NO_ROOT_DIR; }
