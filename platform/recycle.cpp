/*
 * Sends a single path through the batch call as a list of one item.
 */
#include "platform/recycle.h"

int RecyclePath(const String16& strPath, String16* pstrReason) {
  std::vector<RecycleItem> items(1);
  items[0].strPath = strPath;
  RecyclePaths(items);
  if (pstrReason != nullptr) *pstrReason = items[0].strReason;
  return items[0].nResult;
}
