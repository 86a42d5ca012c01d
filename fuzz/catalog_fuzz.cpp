// Catalog bytes against the fixed DER path of the catalog walk.
//
// The first byte picks the form. Even: the rest is raw catalog bytes with
// the digest in its first 20 bytes. Odd: a well-formed catalog that lists a
// known digest is changed at the offsets and to the values the input names
// (two offset bytes and a value per edit) and cut at a length it names, so
// the runs reach the subjects and digests deep inside.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "sign/verify/catalog_builder.h"
#include "sign/verify/catalog_search.h"

namespace {

int WalkExactCopy(const uint8_t* pb, size_t cb, const uint8_t* pbDigest) {
  // An exact-size copy, so a read past the end is caught.
  auto pbCopy = std::make_unique<uint8_t[]>(cb == 0 ? 1 : cb);
  if (cb != 0) std::memcpy(pbCopy.get(), pb, cb);
  return CatalogBytesListDigest(pbCopy.get(), static_cast<uint32_t>(cb), pbDigest);
}

const Bytes& Wanted() {
  static const Bytes s_digest = Sha1Of(Bytes{'w', 'a', 'n', 't', 'e', 'd'});
  return s_digest;
}

const Bytes& Template() {
  static const Bytes s_catalog = [] {
    CatalogLayout layout;
    for (uint8_t i = 0; i < 4; ++i) layout.members.push_back({Sha1Of(Bytes{i})});
    layout.members[1].bNameBeforeDigest = false;
    layout.members.push_back({Wanted()});
    layout.cbSigner = 40;
    return BuildCatalog(layout);
  }();
  return s_catalog;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbData, size_t cbData) {
  if (cbData < 1) return 0;
  if ((pbData[0] & 1) == 0) {
    if (cbData < 21) return 0;
    WalkExactCopy(pbData + 21, cbData - 21, pbData + 1);
    return 0;
  }
  Bytes catalog = Template();
  size_t i = 1;
  if (cbData >= 3) {
    const size_t cbKeep = (size_t(pbData[1]) << 8 | pbData[2]) % (catalog.size() + 1);
    // Cut only when the input asks for it (high bit of the first byte).
    if (pbData[0] & 0x80) catalog.resize(cbKeep);
    i = 3;
  }
  for (; i + 3 <= cbData && !catalog.empty(); i += 3) {
    const size_t uAt = (size_t(pbData[i]) << 8 | pbData[i + 1]) % catalog.size();
    catalog[uAt] = pbData[i + 2];
  }
  WalkExactCopy(catalog.data(), catalog.size(), Wanted().data());
  return 0;
}
