// Removal into the recycle bin, so that the user can restore what was
// removed. Windows: the shell's delete with undo, silent, into the recycle
// bin of the file's volume (a volume without one loses the file for good,
// as the shell decides). POSIX: the freedesktop.org trash (the trash of the
// file's own mount, else the home trash, with a .trashinfo holding the
// original path and time); a file that no trash can take stays where it is.
//
// What counts is the outcome on disk: a path is removed only when the call
// succeeded and the path names nothing afterwards.
#pragma once

#include <vector>

#include "platform/text16.h"

enum RecycleResult {
  RECYCLE_REMOVED = 0,    // moved away: the call succeeded and the path is gone
  RECYCLE_NOT_FOUND = 1,  // nothing to remove: gone before the call, or by other means
  RECYCLE_FAILED = 2,     // the path is still there (the reason says why)
};

struct RecycleItem {
  String16 strPath;
  int nResult = RECYCLE_FAILED;  // a RecycleResult, set by RecyclePaths
  String16 strReason;            // for RECYCLE_FAILED: what the system said
};

// Moves every item's path into the recycle bin and sets its result. On
// Windows all of them go in one shell call; a path that existed before it
// and is gone after it counts as removed.
void RecyclePaths(std::vector<RecycleItem>& items);

// One path; answers its RecycleResult and, when it failed, the reason.
int RecyclePath(const String16& strPath, String16* pstrReason);
