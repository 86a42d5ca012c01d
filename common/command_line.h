// The console tools' one reading of their arguments, so that every tool takes
// the same forms: "--name", "--name VALUE", "--name=VALUE", "-h" for
// "--help", "--" ending the options, and anything else as an operand ("-"
// alone is an operand too). A usage error is one line naming the fault.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/text16.h"

struct OptionSpec {
  const Char16* pszName;  // "--json"
  bool bTakesValue;
};

enum ArgKind { ARG_OPTION, ARG_OPERAND, ARG_END, ARG_ERROR };

// What every tool takes alike: its operands, --help and --version.
struct CommonArgs {
  std::vector<String16>* pOperands;
  bool* pbHelp;
  bool* pbVersion;
};

class CArgReader {
 public:
  // pSpecs lists the tool's options besides --help and --version, which
  // every tool takes.
  CArgReader(const std::vector<String16>& args, const OptionSpec* pSpecs, size_t nSpecs);

  // The next option or operand; ARG_END after the last, ARG_ERROR (and
  // ARG_ERROR again on every later call) on a usage error.
  ArgKind Next();

  // The next of the tool's own options, after taking operands, --help and
  // --version into *pCommon; false at the end and on a usage error (then
  // Error() is not empty).
  bool NextOwnOption(const CommonArgs& common);

  // The option's name as listed ("-h" reads as "--help"), or empty for an
  // operand.
  const String16& Name() const { return m_strName; }
  // The option's value or the operand.
  const String16& Value() const { return m_strValue; }
  // The usage error, e.g. "--jobs needs a value".
  const String16& Error() const { return m_strError; }

  // An option's value is wrong: Error() says so, and Next() answers
  // ARG_ERROR from now on.
  ArgKind Fail(const String16& strError);

 private:
  const OptionSpec* Find(const String16& strName) const;

  const std::vector<String16>& m_args;
  const OptionSpec* m_pSpecs;
  size_t m_nSpecs;
  size_t m_nNext = 0;
  bool m_bOptionsEnded = false;
  bool m_bFailed = false;
  String16 m_strName;
  String16 m_strValue;
  String16 m_strError;
};

// The one line a tool prints for a usage error:
// "TOOL: ERROR (see TOOL --help)\n".
String16 UsageErrorLine(const String16& strTool, const String16& strError);
