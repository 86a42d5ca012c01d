#include "sign/pkcs7/name_constraints.h"

#include <cstring>

#include "sign/pkcs7/der_reader.h"

namespace {

constexpr uint8_t TAG_DIRECTORY_NAME = 0xA4;  // [4] EXPLICIT Name
constexpr uint8_t TAG_MINIMUM = 0x80;         // [0] BaseDistance
constexpr uint8_t TAG_MAXIMUM = 0x81;         // [1] BaseDistance

const char* FormName(uint8_t bTag) {
  switch (bTag) {
    case 0xA0: return "otherName";
    case 0x81: return "rfc822Name";
    case 0x82: return "dNSName";
    case 0xA3: return "x400Address";
    case 0xA5: return "ediPartyName";
    case 0x86: return "uniformResourceIdentifier";
    case 0x87: return "iPAddress";
    case 0x88: return "registeredID";
    default: return "unknown";
  }
}

// One GeneralSubtree: its directoryName base (content of the Name), or
// nothing (*ppbBase null) for a form not processed, named in *pstrForm.
bool ReadSubtree(const DerElement& subtree, const uint8_t** ppbBase, uint32_t* pcbBase,
                 std::string* pstrForm) {
  *ppbBase = nullptr;
  *pcbBase = 0;
  DerCursor cursor(subtree.pbContent, subtree.pbNext);
  DerElement base, name, element;
  if (!cursor.ReadAny(&base)) return false;
  uint8_t bTag = 0;
  // minimum 0 may be written out; any other minimum, or a maximum, is a
  // distance that only names other than directoryName can use.
  if (cursor.PeekTag(&bTag) && bTag == TAG_MINIMUM) {
    if (!cursor.Skip(TAG_MINIMUM, &element)) return false;
    if (element.cbContent != 1 || element.pbContent[0] != 0) *pstrForm = "a minimum distance";
  }
  if (cursor.PeekTag(&bTag) && bTag == TAG_MAXIMUM) {
    if (!cursor.Skip(TAG_MAXIMUM)) return false;
    *pstrForm = "a maximum distance";
  }
  if (cursor.Before(subtree.pbNext)) return false;
  if (base.bTag != TAG_DIRECTORY_NAME) {
    *pstrForm = std::string("a ") + FormName(base.bTag) + " subtree";
    return true;
  }
  DerCursor inner(base.pbContent, base.pbNext);
  if (!inner.Skip(DER_TAG_SEQUENCE, &name) || inner.Before(base.pbNext)) return false;
  if (pstrForm->empty()) {
    *ppbBase = name.pbContent;
    *pcbBase = name.cbContent;
  }
  return true;
}

// Whether the Name content pbName starts with every RDN of pbBase.
bool NameWithin(const uint8_t* pbName, uint32_t cbName, const uint8_t* pbBase, uint32_t cbBase) {
  DerCursor name(pbName, pbName + cbName), base(pbBase, pbBase + cbBase);
  while (base.Before(pbBase + cbBase)) {
    DerElement wanted, have;
    const uint8_t* pbWanted = base.Pos();
    const uint8_t* pbHave = name.Pos();
    if (!base.ReadAny(&wanted) || !name.ReadAny(&have)) return false;
    const size_t cbWanted = static_cast<size_t>(wanted.pbNext - pbWanted);
    if (cbWanted != static_cast<size_t>(have.pbNext - pbHave) ||
        std::memcmp(pbWanted, pbHave, cbWanted) != 0)
      return false;
  }
  return true;
}

// Visits the subtrees of one run: fails when it does not read; *pnBases
// counts the directoryName bases, *pbWithin tells whether the subject lies
// in one of them, *pstrForm names the first form not processed.
bool VisitSubtrees(const uint8_t* pbRun, uint32_t cbRun, const CertificateRecord& below,
                   uint32_t* pnBases, bool* pbWithin, std::string* pstrForm) {
  if (pbRun == nullptr) return true;
  DerCursor cursor(pbRun, pbRun + cbRun);
  while (cursor.Before(pbRun + cbRun)) {
    DerElement subtree;
    const uint8_t* pbBase = nullptr;
    uint32_t cbBase = 0;
    std::string strForm;
    if (!cursor.Skip(DER_TAG_SEQUENCE, &subtree) || !ReadSubtree(subtree, &pbBase, &cbBase, &strForm))
      return false;
    if (pstrForm->empty()) *pstrForm = strForm;
    if (pbBase == nullptr) continue;
    ++*pnBases;
    if (below.pbSubjectName != nullptr &&
        NameWithin(below.pbSubjectName, below.cbSubjectName, pbBase, cbBase))
      *pbWithin = true;
  }
  return true;
}

}  // namespace

bool NameConstraintsUsable(const CertificateRecord& ca, std::string* pstrWhy) {
  if (!ca.bNameConstraints || !ca.bNameConstraintsCritical) return true;
  CertificateRecord none;
  uint32_t nBases = 0;
  bool bWithin = false;
  std::string strForm;
  if (ca.bNameConstraintsUnread ||
      !VisitSubtrees(ca.pbPermittedSubtrees, ca.cbPermittedSubtrees, none, &nBases, &bWithin,
                     &strForm) ||
      !VisitSubtrees(ca.pbExcludedSubtrees, ca.cbExcludedSubtrees, none, &nBases, &bWithin,
                     &strForm)) {
    *pstrWhy = "its name constraints do not read";
    return false;
  }
  if (!strForm.empty()) {
    *pstrWhy = "its critical name constraints hold " + strForm + ", which this check does not process";
    return false;
  }
  return true;
}

bool NameAllowedBy(const CertificateRecord& ca, const CertificateRecord& below, std::string* pstrWhy) {
  if (!ca.bNameConstraints || below.cbSubjectName == 0) return true;
  uint32_t nPermitted = 0, nExcluded = 0;
  bool bPermitted = false, bExcluded = false;
  std::string strForm;
  // A constraint that does not read binds nothing here; NameConstraintsUsable
  // refuses the authority when it is critical.
  if (!VisitSubtrees(ca.pbPermittedSubtrees, ca.cbPermittedSubtrees, below, &nPermitted,
                     &bPermitted, &strForm) ||
      !VisitSubtrees(ca.pbExcludedSubtrees, ca.cbExcludedSubtrees, below, &nExcluded, &bExcluded,
                     &strForm))
    return true;
  if (nPermitted != 0 && !bPermitted) {
    *pstrWhy = "its subject name is outside the permitted subtrees";
    return false;
  }
  if (bExcluded) {
    *pstrWhy = "its subject name is inside an excluded subtree";
    return false;
  }
  return true;
}
