// The detector's test images: the shared PE image builder
// (samples/pe_builder.h) with the worm's code signatures placed in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "samples/pe_builder.h"

// The worm's code signatures as written down from its analysis, file offset
// in decimal and the 64 bytes in hex; kept apart from the detector's own
// table so that either copy can be checked against the other.
struct TestSignature {
  uint32_t dwOffset;
  const char* pszHex;
};

inline const TestSignature TEST_SIGNATURES[11] = {
    {33365, "890D74F870008D4C2418FF15B4A040003BEB740955E88415000083C4048B3D78"
       "F870006A18E886170000897804895814894604895E0C89008B460483C4048940"},
    {8416, "E872EFFFFF83C420E810F6FFFF85C074678D8D1CF9FFFFE8F4F1FFFF5353538D"
       "8D1CF9FFFFE820F3FFFF85C0743F8D45FC8D8D1CF9FFFF5068F4F44000895DFC"},
    {78112, "E833DB895DFC6A02FF152455410059830D98224200FF830D9C224200FFFF1520"
       "5541008B0D8C2242008908FF151C5541008B0D882242008908A1185541008B00"},
    {19600, "FA869B93B34A551EDD013FE3FB6E80263C90EAC19CED652841BAD524501CC7D1"
       "AFC0BF65AC37FD99B13503CF641BB6F8E0D2BD84C067DE782F93A084952E2ECE"},
    {68032, "744883E81F743983E870741983E8220F85A000000053FF755CE81CCCFFFF5959"
       "E990000000FF755CFF755C57535353E84FA0FFFF5753E8C0A2FFFF83C420EB75"},
    {5429, "8BEBC1E0043BDE894424208D1418742C895424248B4424245550E8310100008B"
       "4C242C83C51083C40883C1103BEE894C242475E08B4424208B4C24108B71088B"},
    {5669, "74043C2275F2803E2275044689758C8A063AC374043C2076F2895DD08D45A450"
       "FF1514204000F645D00174110FB745D4EB0E803E2076D84689758CEBF56A0A58"},
    {15136, "738D560C5250508B460468140100006840CF001050FF1540D9001085C074468B"
       "4E048D7E085751E80308000083C40885C074328B178B4604536A065250E8DD04"},
    {57344, "E833DB895DFC6A02FF15F8F3400059830DD4A04100FF830DD8A04100FFFF15A4"
       "F340008B0DC0A041008908FF15A8F340008B0DBCA041008908A1ACF340008B00"},
    {20320, "75F48B44241085C07402893033C05E83C408C39090909090909051538D442404"
       "33DB50895C2408E88EFFFFFF83C40485C0751AA1183001108B4C240483F8FF74"},
    {725, "74220FBAF01F72048D4410025152575051FF1539A075005F5A5985C0740BAB83"
       "C304EBD883C614EBAA61C361E9AAD6CAFF8A1233C980FA2D72064180EA2DEBF5"},
};

inline std::vector<uint8_t> HexBytes(const char* pszHex) {
  std::vector<uint8_t> bytes;
  std::string hex(pszHex);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Signature i of TEST_SIGNATURES at its offset plus nDelta; the first
// nBytes bytes only when given.
inline void PlaceSignature(TestImage& image, size_t i, uint32_t nDelta, size_t nBytes = 64) {
  std::vector<uint8_t> pattern = HexBytes(TEST_SIGNATURES[i].pszHex);
  if (nBytes < pattern.size()) pattern.resize(nBytes);
  image.PutBytes(uint64_t{TEST_SIGNATURES[i].dwOffset} + nDelta, pattern.data(), pattern.size());
}

// A valid image of cb bytes holding signature i at its offset.
inline TestImage WormImage(size_t cb, size_t i) {
  TestImageLayout layout;
  layout.cb = cb;
  TestImage image(layout);
  PlaceSignature(image, i, 0);
  return image;
}
