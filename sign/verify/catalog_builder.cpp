/*
 * Assembles catalog files as DER bytes from the inside out, since each element's length stands
 * before its content. DerEncode wraps finished content in a tag and a length, and DerConcat joins
 * finished elements. Member uses them to make one list entry, and BuildCatalog nests the entries
 * in the trust list, the signed data and the outer content info. BuildSizedCatalog only fills a
 * layout and hands it to BuildCatalog. The signer part is filler, so the result has a catalog's
 * shape but no valid signature.
 */
#include "sign/verify/catalog_builder.h"

#include <random>

#include "sign/digest/sha1.h"

namespace {

// Takes the identifier's content bytes already encoded and adds only tag and length.
Bytes Oid(std::initializer_list<uint8_t> content) { return DerEncode(0x06, Bytes(content)); }

const Bytes& OidSha1() {
  static const Bytes b = Oid({0x2B, 0x0E, 0x03, 0x02, 0x1A});
  return b;
}

// High byte first, as BMPString requires: 'F' becomes 00 46. The subject identifier and the file
// name in Member are written low byte first instead, so this helper does not fit them.
Bytes BmpString(const std::u16string& str) {
  Bytes content;
  for (char16_t ch : str) {
    content.push_back(uint8_t(ch >> 8));
    content.push_back(uint8_t(ch));
  }
  return DerEncode(0x1E, content);
}

// A sequence of the identifier and a set holding the value. The value must already be a complete
// element, as it is placed in the set unchanged.
Bytes Attribute(const Bytes& oid, const Bytes& value) {
  return DerEncode(0x30, DerConcat({oid, DerEncode(0x31, value)}));
}

Bytes Member(const CatalogMember& member) {
  // Subject identifier: the digest in upper-case hex, as UTF-16 bytes.
  Bytes tag;
  static const char HEX[] = "0123456789ABCDEF";
  // Each digest byte gives two digits of two bytes each: 0xAB becomes 41 00 42 00, and a 20-byte
  // digest an 80-byte identifier.
  for (uint8_t b : member.digest) {
    for (char c : {HEX[b >> 4], HEX[b & 15]}) {
      tag.push_back(uint8_t(c));
      tag.push_back(0);
    }
  }
  Bytes digestPart = member.bFlatDigest
                         ? DerEncode(0x04, member.digest)
                         : DerEncode(0x30, DerConcat({DerEncode(0x30, DerConcat({OidSha1(), Bytes{0x05, 0x00}})),
                                                      DerEncode(0x04, member.digest)}));
  // Indirect data: the image-data type with an empty value, then the digest.
  Bytes indirect = DerEncode(
      0x30, DerConcat({DerEncode(0x30, DerConcat({Oid({0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37,
                                                       0x02, 0x01, 0x0F}),
                                                  DerEncode(0x30, Bytes{0x03, 0x01, 0x00})})),
                       digestPart}));
  Bytes name = Attribute(
      Oid({0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0C, 0x02, 0x01}),
      DerEncode(0x30, DerConcat({BmpString(u"File"), Bytes{0x02, 0x02, 0x10, 0x01},
                                 DerEncode(0x04, [&] {
                                   // The name goes in as UTF-16, low byte first, with a two-byte
                                   // terminator: "file.dll" takes 8 * 2 + 2 = 18 bytes.
                                   Bytes b;
                                   for (char16_t ch : member.strName) {
                                     b.push_back(uint8_t(ch));
                                     b.push_back(uint8_t(ch >> 8));
                                   }
                                   b.push_back(0);
                                   b.push_back(0);
                                   return b;
                                 }())})));
  Bytes info = Attribute(Oid({0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0C, 0x02, 0x02}),
                         DerEncode(0x30, DerConcat({BmpString(u"{C689AAB8-8E78-11D0-8C47-00C04FC295EE}"),
                                                    Bytes{0x02, 0x02, 0x02, 0x00}})));
  Bytes attrs;
  // When the switch is off the name is dropped, not moved behind the digest.
  if (member.bNameBeforeDigest) attrs = DerConcat({attrs, name});
  // Without this attribute the digest remains only as hex text in the subject identifier.
  if (member.bIndirectData) {
    attrs = DerConcat({attrs, Attribute(Oid({0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01,
                                             0x04}),
                                        indirect)});
  }
  attrs = DerConcat({attrs, info});
  return DerEncode(0x30, DerConcat({DerEncode(0x04, tag), DerEncode(0x31, attrs)}));
}

}  // namespace

// The length form follows the content size: 100 bytes give 64, 200 give 81 C8, 300 give 82 01 2C
// and 70000 give 83 01 11 70. Content must not exceed 0xFFFFFF bytes, the most that three length
// bytes can state.
Bytes DerEncode(uint8_t bTag, const Bytes& content) {
  Bytes out{bTag};
  const size_t cb = content.size();
  if (cb < 0x80) {
    out.push_back(uint8_t(cb));
  } else if (cb <= 0xFF) {
    out.insert(out.end(), {0x81, uint8_t(cb)});
  } else if (cb <= 0xFFFF) {
    out.insert(out.end(), {0x82, uint8_t(cb >> 8), uint8_t(cb)});
  } else {
    out.insert(out.end(), {0x83, uint8_t(cb >> 16), uint8_t(cb >> 8), uint8_t(cb)});
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// The braces copy each part before the call, so a caller may assign the result to one of its own
// parts, as BuildCatalog does with list.
Bytes DerConcat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes BuildCatalog(const CatalogLayout& layout) {
  Bytes subjects;
  for (const CatalogMember& member : layout.members) {
    const Bytes encoded = Member(member);
    subjects.insert(subjects.end(), encoded.begin(), encoded.end());
  }

  Bytes listId;
  if (layout.bListIdLength80) {
    // Written by hand because DerEncode would encode 128 bytes as 81 80. Here the single byte 0x80
    // stands before the 128 content bytes, which makes 130 in all.
    listId = {0x04, 0x80};
    listId.resize(2 + 128, 0x5A);
  } else {
    listId = DerEncode(0x04, Bytes(16, 0x3C));
  }
  Bytes time = DerEncode(0x17, Bytes{'2', '3', '0', '1', '0', '1', '0', '0', '0', '0', '0', '0', 'Z'});
  Bytes list;
  if (layout.bListVersion) list = Bytes{0x02, 0x01, 0x01};
  // The fields are positional, so each optional one has to be appended at exactly its place
  // between the fixed ones.
  list = DerConcat({list,
                    DerEncode(0x30, Oid({0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0C, 0x01, 0x01})),
                    listId});
  if (layout.bSequenceNumber) list = DerConcat({list, Bytes{0x02, 0x01, 0x07}});
  list = DerConcat({list, time});
  // Repeats the bytes of the this-update time; only the presence of a second time matters here.
  if (layout.bNextUpdate) list = DerConcat({list, time});
  list = DerConcat(
      {list,
       DerEncode(0x30, DerConcat({Oid({0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0C, 0x01, 0x02}),
                                  Bytes{0x05, 0x00}})),
       DerEncode(0x30, subjects)});

  Bytes listType = layout.bOtherListType
                       ? Oid({0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0A, 0x02})
                       : Oid({0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0A, 0x01});
  Bytes content = DerEncode(0x30, DerConcat({listType, DerEncode(0xA0, DerEncode(0x30, list))}));
  // Stand-ins for the certificates and the signer info: walked past, never
  // read.
  Bytes signer;
  // Splits the size three to one: 600 gives 450 and 150 content bytes, plus their headers. With 0
  // both elements are absent and the signed data ends after the trust list.
  if (layout.cbSigner != 0) {
    signer = DerConcat({DerEncode(0xA0, Bytes(layout.cbSigner * 3 / 4, 0x11)),
                        DerEncode(0x31, Bytes(layout.cbSigner / 4, 0x22))});
  }
  Bytes signedData = DerEncode(
      0x30, DerConcat({Bytes{0x02, 0x01, 0x01},
                       DerEncode(0x31, DerEncode(0x30, DerConcat({OidSha1(), Bytes{0x05, 0x00}}))),
                       content, signer}));
  Bytes contentType = layout.bDataContentType
                          ? Oid({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01})
                          : Oid({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02});
  return DerEncode(0x30, DerConcat({contentType, DerEncode(0xA0, signedData)}));
}

Bytes BuildSizedCatalog(size_t cbTarget, uint32_t nSeed, const uint8_t* pbLast) {
  std::mt19937 rng(nSeed);
  CatalogLayout layout;
  layout.cbSigner = 1500;
  // One member costs about 400 bytes.
  size_t nMembers = cbTarget > 2000 ? (cbTarget - 2000) / 400 : 1;
  if (nMembers == 0) nMembers = 1;
  layout.members.resize(nMembers);
  for (size_t i = 0; i < nMembers; ++i) {
    CatalogMember& member = layout.members[i];
    member.digest.resize(20);
    // The standard fixes the output of mt19937, so a seed gives the same digests on every
    // platform.
    for (uint8_t& b : member.digest) b = uint8_t(rng());
    member.strName = u"member" + std::u16string(1, char16_t(u'a' + i % 26)) + u".sys";
  }
  // Done after the loop, so the digests before it are the same with or without pbLast, which must
  // point to 20 bytes.
  if (pbLast != nullptr) layout.members.back().digest.assign(pbLast, pbLast + 20);
  return BuildCatalog(layout);
}

Bytes Sha1Of(const Bytes& data) {
  Sha1Digest sha1;
  Sha1Context context = {};
  sha1.Reset(&context);
  // An empty vector may have a null data pointer, so Input is skipped and the result is the digest
  // of no bytes. The length is passed in 32 bits, so data must be shorter than 4 GiB.
  if (!data.empty()) sha1.Input(&context, data.data(), uint32_t(data.size()));
  Bytes out(20);
  sha1.Result(&context, out.data());
  return out;
}
