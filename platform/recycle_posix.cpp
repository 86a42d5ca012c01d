// POSIX implementation of recycle.h: GIO's g_file_trash, which writes the
// freedesktop.org trash layout (files/ and info/*.trashinfo).
#include "platform/recycle.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

namespace {

// True only when the path names nothing (a dangling link still exists).
bool IsGone(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

struct GObjectRelease {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct GErrorRelease {
  void operator()(GError* p) const { g_error_free(p); }
};

void RecycleOne(RecycleItem& item) {
  item.strReason.clear();
  std::string path = String16ToUtf8(item.strPath);
  if (path.empty() || IsGone(path)) {
    item.nResult = RECYCLE_NOT_FOUND;
    return;
  }
  std::unique_ptr<GFile, GObjectRelease> file(g_file_new_for_path(path.c_str()));
  GError* pError = nullptr;
  gboolean bTrashed = g_file_trash(file.get(), nullptr, &pError);
  std::unique_ptr<GError, GErrorRelease> error(pError);
  if (!IsGone(path)) {
    item.nResult = RECYCLE_FAILED;
    item.strReason = Utf8ToString16(error ? error->message : "still there after moving it to the trash");
  } else {
    item.nResult = bTrashed ? RECYCLE_REMOVED : RECYCLE_NOT_FOUND;
  }
}

}  // namespace

void RecyclePaths(std::vector<RecycleItem>& items) {
  for (RecycleItem& item : items) RecycleOne(item);
}
