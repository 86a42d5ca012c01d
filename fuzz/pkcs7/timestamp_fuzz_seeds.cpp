// Writes outer SignerInfos carrying a token, a countersignature and both
// into the timestamp target's corpus, so runs start inside the layouts.
#include <filesystem>
#include <fstream>

#include "sign/pkcs7/timestamp_builder_test.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  auto write = [&](const char* pszName, const Bytes& bytes) {
    std::ofstream(dir / pszName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  const Bytes counterTime = Tlv(0x17, Text("230601120000Z"));
  write("seed-token", OuterSignerInfo({TokenAttribute(TokenParts{})}));
  write("seed-countersignature", OuterSignerInfo({CounterAttribute(CountersignatureParts(counterTime))}));
  write("seed-both", OuterSignerInfo({CounterAttribute(CountersignatureParts(counterTime)),
                                      TokenAttribute(TokenParts{})}));
  write("seed-token-value", TokenParts{}.Build());
  return 0;
}
