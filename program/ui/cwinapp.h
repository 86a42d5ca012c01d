// The application object: one static instance per program, run by the
// framework's entry point (cwinapp_main.cpp), which calls InitInstance and
// ends the program with its answer.
#pragma once

#include "platform/win32_api.h"
#include "program/ui/cstring.h"
#include "program/ui/cwnd.h"

class CWinApp {
 public:
  explicit CWinApp(const wchar_t* pszAppName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Answers FALSE to end the program, TRUE to run a message loop (which
  // this framework does not have: a dialog program answers FALSE).
  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  void OnHelp() {}

  // Records the registry key for profile settings; nothing here reads or
  // writes profile settings.
  void SetRegistryKey(const wchar_t* pszRegistryKey) { m_strRegistryKey = pszRegistryKey; }

  CWnd* m_pMainWnd = nullptr;
  const wchar_t* m_pszAppName;
  CString m_strRegistryKey;
};

CWinApp* AfxGetApp();
// No control container is needed for standard controls.
inline void AfxEnableControlContainer() {}
