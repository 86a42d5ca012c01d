// Win32 implementation of child_process.h: CreateProcessW with two
// anonymous pipes, and only those (and standard error) inherited.
#include "platform/child_process.h"

#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace {

// The command-line quoting that CommandLineToArgvW and the C runtime undo:
// each argument in quotes, a backslash doubled where quotes follow it.
void AppendQuoted(std::wstring& strLine, const String16& strArg) {
  if (!strLine.empty()) strLine += L' ';
  strLine += L'"';
  size_t nBackslashes = 0;
  for (Char16 c : strArg) {
    if (c == u'\\') {
      ++nBackslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1, the last one escaping the quote: one backslash
    // and a quote go out as three backslashes and a quote. Before any other character they stay as
    // they are, so C:\x is unchanged.
    strLine.append(c == u'"' ? nBackslashes * 2 + 1 : nBackslashes, L'\\');
    nBackslashes = 0;
    strLine += static_cast<wchar_t>(c);
  }
  strLine.append(nBackslashes * 2, L'\\');
  strLine += L'"';
}

// A pipe whose one end (bChildReads: the reading one) is inheritable.
bool MakePipe(FileHandle& hParentEnd, FileHandle& hChildEnd, bool bChildReads) {
  // CreatePipe applies these attributes to both ends, so the parent's end starts out inheritable
  // as well and loses that again below.
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  HANDLE hRead = nullptr;
  HANDLE hWrite = nullptr;
  if (!::CreatePipe(&hRead, &hWrite, &sa, 0)) return false;
  hParentEnd.Reset(bChildReads ? hWrite : hRead);
  hChildEnd.Reset(bChildReads ? hRead : hWrite);
  // A child that inherited the writing end of its own input would hold that pipe open itself and
  // never see the end of it.
  return ::SetHandleInformation(hParentEnd.Get(), HANDLE_FLAG_INHERIT, 0) != FALSE;
}

// Owns the attribute list that names the inherited handles.
struct HandleList {
  // Storage for the list that pList points into. The destructor's body runs before the members are
  // destroyed, so the list is deleted while its memory still exists.
  std::vector<char> buffer;
  LPPROC_THREAD_ATTRIBUTE_LIST pList = nullptr;
  ~HandleList() {
    if (pList != nullptr) ::DeleteProcThreadAttributeList(pList);
  }
  bool Init(HANDLE* phHandles, size_t nHandles) {
    // The first call has no list to fill; it reports in cb how many bytes one attribute takes, and
    // its failure is expected.
    SIZE_T cb = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &cb);
    buffer.resize(cb);
    auto pCandidate = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.data());
    if (!::InitializeProcThreadAttributeList(pCandidate, 1, 0, &cb)) return false;
    // Set once the list is initialised, so the destructor never deletes one that is not.
    pList = pCandidate;
    // The attribute keeps the pointer to the handle array, not a copy, so the array must outlive
    // the list. Start declares the array before the list, which is therefore destroyed first.
    return ::UpdateProcThreadAttribute(pList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, phHandles,
                                       nHandles * sizeof(HANDLE), nullptr, nullptr) != FALSE;
  }
};

bool WriteAll(HANDLE h, const void* pb, size_t cb) {
  const auto* p = static_cast<const char*>(pb);
  while (cb > 0) {
    // WriteFile counts in a DWORD, so larger data goes out in pieces of at most 0x10000000 bytes.
    DWORD dwChunk = cb > 0x10000000 ? 0x10000000 : static_cast<DWORD>(cb);
    DWORD dwWritten = 0;
    if (!::WriteFile(h, p, dwChunk, &dwWritten, nullptr) || dwWritten == 0) return false;
    p += dwWritten;
    cb -= dwWritten;
  }
  return true;
}

long ReadSome(HANDLE h, void* pb, size_t cb) {
  // The cap also keeps the count within a 32-bit long, so it cannot turn negative and look like a
  // failure.
  DWORD dwChunk = cb > 0x10000000 ? 0x10000000 : static_cast<DWORD>(cb);
  DWORD dwRead = 0;
  if (!::ReadFile(h, pb, dwChunk, &dwRead, nullptr)) {
    // A broken pipe means that every writing end is closed, which is the normal end of the output.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<long>(dwRead);
}

}  // namespace

CChildProcess::~CChildProcess() {
  if (m_bStarted) Finish();
}

bool CChildProcess::Start(const String16& strProgram, const std::vector<String16>& args) {
  if (m_bStarted) return false;
  // The child's ends belong to this function and close when it returns. Were the parent to keep
  // the writing end of the output pipe, Read would never see the end after the child exits.
  FileHandle hChildIn, hChildOut, hChildErr;
  if (!MakePipe(m_handles.hToChild, hChildIn, true) || !MakePipe(m_handles.hFromChild, hChildOut, false)) {
    return false;
  }
  // Standard error, when there is one, as an inheritable copy of its own.
  HANDLE hErr = ::GetStdHandle(STD_ERROR_HANDLE);
  HANDLE hErrCopy = nullptr;
  if (hErr != nullptr && hErr != INVALID_HANDLE_VALUE &&
      ::DuplicateHandle(::GetCurrentProcess(), hErr, ::GetCurrentProcess(), &hErrCopy, 0, TRUE,
                        DUPLICATE_SAME_ACCESS)) {
    hChildErr.Reset(hErrCopy);
  }
  // Standard error comes last, so a count of 2 leaves it out when there is no copy.
  HANDLE handles[3] = {hChildIn.Get(), hChildOut.Get(), hChildErr.Get()};
  HandleList list;
  if (!list.Init(handles, hChildErr.IsValid() ? 3 : 2)) return false;

  STARTUPINFOEXW si = {};
  // The size is that of the extended structure, as EXTENDED_STARTUPINFO_PRESENT requires.
  si.StartupInfo.cb = sizeof(si);
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = hChildIn.Get();
  si.StartupInfo.hStdOutput = hChildOut.Get();
  si.StartupInfo.hStdError = hChildErr.IsValid() ? hChildErr.Get() : nullptr;
  si.lpAttributeList = list.pList;

  // The program's name goes first as the child's argument 0. CreateProcessW may write into the
  // line, hence a modifiable string.
  std::wstring strLine;
  AppendQuoted(strLine, strProgram);
  for (const String16& arg : args) AppendQuoted(strLine, arg);
  std::wstring strApplication(AsWide(strProgram.c_str()));
  PROCESS_INFORMATION pi = {};
  // No console: a Ctrl+C in the starting program's console never reaches
  // the child, which ends when its input does.
  if (!::CreateProcessW(strApplication.c_str(), strLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &si.StartupInfo,
                        &pi)) {
    m_handles.hToChild.Reset();
    m_handles.hFromChild.Reset();
    return false;
  }
  ::CloseHandle(pi.hThread);
  m_handles.hProcess.Reset(pi.hProcess);
  m_bStarted = true;
  return true;
}

bool CChildProcess::Write(const void* pb, size_t cb) {
  if (!m_handles.hToChild.IsValid()) return false;
  return WriteAll(m_handles.hToChild.Get(), pb, cb);
}

long CChildProcess::Read(void* pb, size_t cb) {
  if (!m_handles.hFromChild.IsValid()) return -1;
  return ReadSome(m_handles.hFromChild.Get(), pb, cb);
}

int CChildProcess::Finish() {
  if (!m_bStarted) return -1;
  // Cleared first, so that a second Finish, or the destructor after an explicit one, returns
  // without waiting again.
  m_bStarted = false;
  // Both pipes close before the wait: a child reading its input sees the end, and one blocked on
  // writing fails instead of hanging.
  m_handles.hToChild.Reset();
  m_handles.hFromChild.Reset();
  HANDLE hProcess = m_handles.hProcess.Get();
  DWORD dwCode = 0;
  bool bExited = ::WaitForSingleObject(hProcess, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(hProcess, &dwCode);
  m_handles.hProcess.Reset();
  return bExited ? static_cast<int>(dwCode) : -1;
}

long ReadStandardInput(void* pb, size_t cb) { return ReadSome(::GetStdHandle(STD_INPUT_HANDLE), pb, cb); }

bool WriteStandardOutput(const void* pb, size_t cb) { return WriteAll(::GetStdHandle(STD_OUTPUT_HANDLE), pb, cb); }
