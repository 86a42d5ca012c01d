// Win32 implementation of drive_type.h: the system's drive type.
#include "platform/drive_type.h"

#include "platform/win32_api.h"

// GetDriveKind casts the system's number without translating it, so the two sets must agree; a
// mismatch in these four stops the build.
static_assert(DRIVE_KIND_NO_ROOT_DIR == DRIVE_NO_ROOT_DIR && DRIVE_KIND_CDROM == DRIVE_CDROM &&
                  DRIVE_KIND_FIXED == DRIVE_FIXED && DRIVE_KIND_RAMDISK == DRIVE_RAMDISK,
              "drive kinds are the system's drive types");

int GetDriveKind(const Char16* pszRoot) { return static_cast<int>(GetDriveTypeW(AsWide(pszRoot))); }
