/*
 * Runs the command line tool: it parses the options, loads the trusted roots, then judges and
 * prints the files one after the other. Roots are loaded before the first verdict because the
 * exports are asked with the roots already in place. Results go to standard output, while usage
 * errors and notes go to standard error. The exit status follows readability and the modern
 * verdict; the classic and system verdicts are shown and compared but do not change it.
 */
#include "sign/tool/sign_verify.h"

#include "common/command_line.h"
#include "common/version.h"
#include "platform/console_out.h"
#include "platform/dir_listing.h"
#include "platform/mapped_file.h"
#include "platform/system_dir.h"
#include "sign/pkcs7/der_time.h"
#include "sign/pkcs7/root_files.h"
#include "sign/tool/export_verdicts.h"
#include "sign/tool/modern_verdict.h"
#include "sign/tool/tool_system.h"
#include "sign/tool/verdict_output.h"

namespace {

// Looked for below a --catroot folder; the usage text spells the same name out, so the two must
// stay alike.
constexpr char16_t CATALOG_SUBFOLDER[] = u"{F750E6C3-38EE-11D1-85E5-00C04FC295EE}";

// Used only in the error message. The form is checked by ReadUtcTimeText, so a change here does
// not change what is accepted.
constexpr char16_t TIME_FORM[] = u"'YYYY-MM-DD HH:MM:SS'";

int UsageError(const String16& strMessage) {
  WriteConsoleText(CONSOLE_STDERR, UsageErrorLine(u"sign-verify", strMessage));
  FlushConsole(CONSOLE_STDERR);
  return VERIFY_EXIT_USAGE;
}

// --time's value as Unix seconds; false when it is not a UTC time of the
// form, or not after 1970-01-01 00:00:00 (0 stands for "not given").
bool ReadTimeValue(const String16& strValue, int64_t* pnTime) {
  const std::string strUtf8 = String16ToUtf8(strValue);
  // Read into a local, so the caller's value stays as it was when the text is refused.
  int64_t nTime = 0;
  if (!ReadUtcTimeText(strUtf8.data(), strUtf8.size(), &nTime) || nTime <= 0) return false;
  *pnTime = nTime;
  return true;
}

// Notes go to standard error so that --json output keeps to one object per line.
void Note(const String16& strMessage) {
  WriteConsoleText(CONSOLE_STDERR, u"sign-verify: " + strMessage + u"\n");
  FlushConsole(CONSOLE_STDERR);
}

// The test is whether the folder can be listed: an empty folder counts, one that cannot be listed
// does not. A separator is added only when the path does not end in one, so "C" and "C" with a
// separator give the same pattern.
bool IsFolder(const String16& strPath) {
  String16 strPattern = strPath;
  if (strPattern.empty() || strPattern.back() != PATH_SEPARATOR) strPattern += PATH_SEPARATOR;
  CDirListing listing;
  return listing.Open((strPattern + u"*.*").c_str());
}

// Only a file that cannot be opened at all is unreadable; an empty one is
// a file that carries no signature.
bool IsReadable(const String16& strPath) {
  MappedFile file;
  return file.Open(strPath.c_str(), MAPSHARE_ALL, 0) != MAPPED_OPEN_FAILED;
}

String16 Count(uint32_t n) { return Utf8ToString16(std::to_string(n)); }

// Adds the roots of one --roots path; VERIFY_EXIT_USAGE (after a usage
// error line) when it names nothing to read or holds no certificate at all.
int LoadRoots(const String16& strRoots) {
  RootFilesSummary summary;
  const RootFilesResult nRoots = LoadRootFiles(strRoots.c_str(), &summary);
  // These two results end the run; certificates that were passed over only cause a note, and the
  // run goes on.
  if (nRoots == ROOT_FILES_NO_PATH) return UsageError(u"cannot read roots from " + strRoots);
  if (nRoots == ROOT_FILES_NONE_FOUND) return UsageError(u"no certificate in " + strRoots);
  if (summary.nEllipticCurve != 0)
    Note(Count(summary.nEllipticCurve) + u" certificate(s) in " + strRoots +
         u" have elliptic-curve keys, which these profiles cannot use; passed over");
  if (summary.nUnreadable != 0)
    Note(Count(summary.nUnreadable) + u" item(s) in " + strRoots +
         u" are not certificates; passed over");
  // Not an error: the files are still judged, only without a root from this path.
  if (nRoots == ROOT_FILES_NONE_USABLE) Note(u"no usable root in " + strRoots);
  return VERIFY_EXIT_VERIFIED;
}

}  // namespace

bool ParseVerifyOptions(const std::vector<String16>& args, VerifyOptions* pOptions,
                        String16* pstrError) {
  static constexpr OptionSpec OPTIONS[] = {
      {u"--json", false}, {u"--roots", true}, {u"--catroot", true}, {u"--time", true}};
  *pOptions = VerifyOptions{};
  CArgReader reader(args, OPTIONS, std::size(OPTIONS));
  // Files, --help and --version are stored by the reader through these pointers, so the branches
  // below see only this tool's own options.
  while (reader.NextOwnOption({&pOptions->files, &pOptions->bHelp, &pOptions->bVersion})) {
    const String16& strName = reader.Name();
    if (strName == u"--json") {
      pOptions->bJson = true;
    } else if (strName == u"--roots") {
      pOptions->roots.push_back(reader.Value());  // a vendor's root beside the system's bundle
    } else if (strName == u"--catroot") {
      // The value is stored even after a failure; the check of Error() after the loop makes the
      // whole parse fail.
      if (!pOptions->strCatroot.empty()) reader.Fail(u"--catroot given twice");
      pOptions->strCatroot = reader.Value();
    } else if (strName == u"--time") {
      // Zero can mean not given because ReadTimeValue accepts only values above 0. Giving the same
      // time twice is refused too.
      if (pOptions->nTime != 0) reader.Fail(u"--time given twice");
      if (!ReadTimeValue(reader.Value(), &pOptions->nTime))
        reader.Fail(u"--time takes a UTC time " + String16(TIME_FORM) + u" after 1970-01-01 00:00:00, not '" +
                    reader.Value() + u"'");
    }
  }
  if (!reader.Error().empty()) {
    *pstrError = reader.Error();
    return false;
  }
  if (!pOptions->bHelp && !pOptions->bVersion && pOptions->files.empty()) {
    *pstrError = u"no FILE given";
    return false;
  }
  return true;
}

String16 CatalogFolderOf(const String16& strCatroot) {
  String16 strFolder = strCatroot;
  // One trailing separator is dropped, so "CatRoot/" does not lead to a doubled separator before
  // the subfolder's name. The caller relies on this as well when it adds its own separator for the
  // search pattern.
  if (!strFolder.empty() && strFolder.back() == PATH_SEPARATOR) strFolder.pop_back();
  const String16 strSub = strFolder + PATH_SEPARATOR + CATALOG_SUBFOLDER;
  return IsFolder(strSub) ? strSub : strFolder;
}

String16 VerifyUsageText(bool bWindows) {
  // The text repeats the option names, the time form and the exit statuses; keep it in step with
  // the parser and the VERIFY_EXIT constants.
  String16 str =
      u"usage: sign-verify [--json] [--roots FILE|DIR]... [--catroot DIR]\n"
      u"                   [--time 'YYYY-MM-DD HH:MM:SS'] FILE...\n"
      u"\n"
      u"Verifies the Authenticode signatures of each FILE and shows every verdict\n"
      u"side by side:\n"
      u"  modern   the modern profile: SHA-1 and SHA-2 digests, every certificate-table\n"
      u"           entry and nested signature, each certificate valid at the signing\n"
      u"           time (a verified timestamp's, else now or --time), code-signing\n"
      u"           usage, and a catalog that lists the file by SHA-1 or SHA-256. Each\n"
      u"           signature is listed with its signer, digest, signing time and, when\n"
      u"           it fails, why.\n"
      u"  classic  exactly what CheckFileSign_Own of Sign.dll answers: result 1 or 0,\n"
      u"           the status word, and the upper-cased name it delivers.\n"
      u"  system   (Windows) what CheckFileSign_Com answers: the system's trust provider.\n"
      u"Where two verdicts differ, a line \"! differs: ...\" names the difference.\n"
      u"\n"
      u"  --json          one JSON object per file, one per line:\n"
      u"                  {\"file\":...,\"readable\":true,\"modern\":{\"verified\":...,\"reason\":...,\n"
      u"                   \"signatures\":[{\"where\",\"verified\",\"signer\",\"digest\",\n"
      u"                   \"signing_time\",\"time_source\",\"timestamp\",\"reason\"}...]},\n"
      u"                   \"classic\":{\"result\",\"status\",\"name\"},\"system\":{...} or null,\n"
      u"                   \"differences\":[...]}\n"
      u"  --roots PATH    trusted roots from a PEM bundle, a DER certificate or a folder\n"
      u"                  of such files, for both profiles; added to the registry's\n"
      u"                  stores on Windows. May be given more than once (a vendor's\n"
      u"                  root beside the system's bundle). Certificates with\n"
      u"                  elliptic-curve keys are passed over: the profiles check RSA.\n"
      u"                  On other systems it is the only source of roots: without it\n"
      u"                  nothing can be trusted, and the tool still reports digests\n"
      u"                  and signers.\n"
      u"  --catroot DIR   the catalog folder to search (a CatRoot folder, whose\n"
      u"                  {F750E6C3-38EE-11D1-85E5-00C04FC295EE} subfolder is taken,\n"
      u"                  or a folder of .cat files). Default: the system's (Windows).\n"
      u"  --time 'YYYY-MM-DD HH:MM:SS'\n"
      u"                  verify as of this UTC time instead of now: the certificates\n"
      u"                  of a signature without a verified timestamp must be valid\n"
      u"                  then (a timestamp's own time still judges a timestamped one).\n"
      u"  --help          show this text.\n"
      u"  --version       show the version number.\n"
      u"\n"
      u"Exit status: 0 every FILE verified under the modern profile, 1 at least one\n"
      u"did not, 2 usage error or a FILE that cannot be read.\n";
  if (!bWindows) str += u"(This system has no registry stores and no trust provider: no system verdict.)\n";
  return str;
}

int RunSignVerify(const std::vector<String16>& args) {
  VerifyOptions options;
  String16 strError;
  if (!ParseVerifyOptions(args, &options, &strError)) return UsageError(strError);
  // Answered before any root or folder is touched; with both options given, help wins.
  if (options.bHelp || options.bVersion) {
    WriteConsoleText(CONSOLE_STDOUT, options.bHelp ? VerifyUsageText(SystemHasRegistryRoots())
                                                   : String16(u"sign-verify " TV_VERSION_STRING "\n"));
    FlushConsole(CONSOLE_STDOUT);
    return VERIFY_EXIT_VERIFIED;
  }

  // Without --catroot both profiles search the system's catalog folder. A
  // usage error comes before any note about the roots.
  String16 strCatalogFolder;
  if (!options.strCatroot.empty()) {
    if (!IsFolder(options.strCatroot)) return UsageError(u"not a folder: " + options.strCatroot);
    strCatalogFolder = CatalogFolderOf(options.strCatroot);
  }

  LoadSystemRoots();
  // The first path that fails ends the run before a file is judged.
  for (const String16& strRoots : options.roots) {
    const int nLoaded = LoadRoots(strRoots);
    if (nLoaded != VERIFY_EXIT_VERIFIED) return nLoaded;
  }
  if (options.roots.empty() && !SystemHasRegistryRoots()) {
    Note(u"no --roots given: no root is trusted, so no file can verify; digests and signers are "
         u"still reported");
  }

  // The classic route takes a search pattern where the modern one takes the folder; both come from
  // strCatalogFolder, so a given --catroot reaches both. Empty stays empty, since a bare separator
  // and "*.*" would name another folder.
  const String16 strCatalogPattern =
      strCatalogFolder.empty() ? String16() : strCatalogFolder + PATH_SEPARATOR + u"*.*";

  // The status only rises: 0 becomes 1 for a file that is not verified, and the 2 of an unreadable
  // one stays. Files that are not verified, unreadable and again not verified take it through 1, 2
  // and 2.
  int nExit = VERIFY_EXIT_VERIFIED;
  for (const String16& strFile : options.files) {
    FileVerdicts verdicts;
    verdicts.strPath = strFile;
    verdicts.bReadable = IsReadable(strFile);
    verdicts.bGivenTime = options.nTime != 0;
    if (verdicts.bReadable) {
      verdicts.modern = ModernVerdictOf(strFile.c_str(), strCatalogFolder, options.nTime);
      verdicts.classic = ClassicVerdict(strFile.c_str(), strCatalogPattern);
      verdicts.system = SystemVerdict(strFile.c_str());
      FindDifferences(&verdicts);
      if (!verdicts.modern.bVerified && nExit == VERIFY_EXIT_VERIFIED) nExit = VERIFY_EXIT_NOT_VERIFIED;
    } else {
      nExit = VERIFY_EXIT_USAGE;
    }
    // An unreadable file is printed too, with its verdicts left at their defaults. Flushing after
    // each file shows a result before the next file is judged.
    WriteConsoleBytes(CONSOLE_STDOUT, options.bJson ? VerdictJson(verdicts) : VerdictText(verdicts));
    FlushConsole(CONSOLE_STDOUT);
  }
  return nExit;
}
