// The floor of one sign-verify run, as a process of its own for
// bench/sign_verify_bench.sh: start, map the file as the tool does, one
// SHA-256 pass over it with the library's digest (the one pass a verdict
// cannot do without), print it. Built and linked as sign-verify is.
//   sign_verify_floor FILE
#include <cstdio>

#include "platform/mapped_file.h"
#include "platform/text16.h"
#include "sign/digest/digest_stream.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sign_verify_floor FILE\n");
    return 2;
  }
  MappedFile file;
  const String16 path = Utf8ToString16(argv[1]);
  if (file.Open(path.c_str(), MAPSHARE_ALL, UINT32_MAX) != MAPPED_OK) return 2;
  CDigestStream stream;
  stream.Start(DIGEST_SHA256);
  stream.Update(file.Data(), static_cast<uint32_t>(file.Size()));
  uint8_t digest[DIGEST_SHA256];
  stream.Finish(digest);
  for (uint8_t b : digest) std::printf("%02x", b);
  std::printf("\n");
  return 0;
}
