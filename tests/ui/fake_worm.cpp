// A stand-in for a worm process in the end-to-end run: it runs until it is
// ended. After linking, make_tree.py writes one of the worm's code
// signatures into the marked padding, at the signature's own file offset,
// so that the image on disk is detected while the program still runs.
#include <windows.h>

__attribute__((used)) static const volatile unsigned char g_padding[96 * 1024] = "TVPADMARK-7c1e4a";

int main(void) {
  Sleep(INFINITE);
  return g_padding[0];
}
