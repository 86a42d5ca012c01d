// A small Windows program for the sweep test: it waits, and holds a block
// of filler bytes in its read-only data where the test writes one of the
// worm's code signatures into a copy of the file. The bytes are never run.
#include "platform/win32_api.h"

namespace {

struct Filler {
  unsigned char bytes[160 * 1024];
};

constexpr Filler MakeFiller() {
  Filler filler{};
  for (unsigned char& b : filler.bytes) b = 0x5A;
  return filler;
}

}  // namespace

extern const Filler g_filler;
const Filler g_filler = MakeFiller();

// argv[1]: a file to create once running, so the test knows when to sweep.
int main(int argc, char** argv) {
  if (argc > 1) {
    HANDLE hReady = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hReady != INVALID_HANDLE_VALUE) CloseHandle(hReady);
  }
  // The sweep ends a worm long before; a clean one must outlive the whole
  // scan that follows, which an emulated machine takes minutes over, and
  // the test ends it. The wait bounds a test that ends nothing.
  Sleep(15 * 60 * 1000);
  return g_filler.bytes[argc % sizeof g_filler.bytes];
}
