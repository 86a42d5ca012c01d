/*
 * Splits an argument list into options and operands, left to right, with a position that only
 * moves forward. Next classifies one item per call and leaves its name and value in members for
 * the caller to read before calling again. NextOwnOption loops over Next, files away operands,
 * --help and --version, and returns true just for the remaining options. An error is final: after
 * Fail, Next answers ARG_ERROR without reading on.
 */
#include "common/command_line.h"

namespace {

constexpr OptionSpec COMMON_OPTIONS[] = {{u"--help", false}, {u"--version", false}};

}  // namespace

CArgReader::CArgReader(const std::vector<String16>& args, const OptionSpec* pSpecs, size_t nSpecs)
    : m_args(args), m_pSpecs(pSpecs), m_nSpecs(nSpecs) {}

const OptionSpec* CArgReader::Find(const String16& strName) const {
  // The common options are searched first, so a tool's own table cannot redefine them.
  for (const OptionSpec& option : COMMON_OPTIONS)
    if (strName == option.pszName) return &option;
  for (size_t i = 0; i < m_nSpecs; ++i)
    if (strName == m_pSpecs[i].pszName) return &m_pSpecs[i];
  return nullptr;
}

ArgKind CArgReader::Fail(const String16& strError) {
  m_bFailed = true;
  m_strError = strError;
  return ARG_ERROR;
}

ArgKind CArgReader::Next() {
  if (m_bFailed) return ARG_ERROR;
  m_strName.clear();
  m_strValue.clear();
  while (m_nNext < m_args.size()) {
    const String16& arg = m_args[m_nNext++];
    // The size test makes "-" and an empty argument operands, and keeps arg[0] from being read on
    // an empty one.
    if (m_bOptionsEnded || arg.size() < 2 || arg[0] != u'-') {
      m_strValue = arg;
      return ARG_OPERAND;
    }
    if (arg == u"--") {
      m_bOptionsEnded = true;
      continue;
    }
    const size_t nEquals = arg.find(u'=');
    // Without "=", nEquals is npos and substr takes the whole argument. Only the exact "-h" is
    // translated: "-h=1" fails as unknown option -h.
    String16 strName = arg == u"-h" ? String16(u"--help") : arg.substr(0, nEquals);
    const OptionSpec* pSpec = Find(strName);
    if (pSpec == nullptr) return Fail(u"unknown option " + strName);
    m_strName = strName;
    if (!pSpec->bTakesValue) {
      if (nEquals != String16::npos) return Fail(strName + u" takes no value");
      return ARG_OPTION;
    }
    if (nEquals != String16::npos) {
      m_strValue = arg.substr(nEquals + 1);
    } else if (m_nNext < m_args.size()) {
      // The next argument is taken whatever it looks like, even "--" or another option.
      m_strValue = m_args[m_nNext++];
    }
    // Catches "--jobs=", an empty next argument and a missing one alike.
    if (m_strValue.empty()) return Fail(strName + u" needs a value");
    return ARG_OPTION;
  }
  return ARG_END;
}

bool CArgReader::NextOwnOption(const CommonArgs& common) {
  for (;;) {
    switch (Next()) {
      case ARG_END:
      case ARG_ERROR:
        return false;
      case ARG_OPERAND:
        common.pOperands->push_back(m_strValue);
        break;
      case ARG_OPTION:
        if (m_strName == u"--help") {
          *common.pbHelp = true;
        } else if (m_strName == u"--version") {
          *common.pbVersion = true;
        } else {
          return true;
        }
        break;
    }
  }
}

String16 UsageErrorLine(const String16& strTool, const String16& strError) {
  return strTool + u": " + strError + u" (see " + strTool + u" --help)\n";
}
