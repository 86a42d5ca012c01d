#include "program/ui/quellix_app.h"

#include <commctrl.h>

#include "platform/system_library_win32.h"
#include "program/ui/quellix_dlg.h"

CQuellixApp theApp;

BOOL CQuellixApp::InitInstance() {
  // The common controls from the system folder (the manifest picks their
  // version 6), held while the dialog lives: comctl32.dll is not among the
  // libraries the loader always takes from there, so it is not imported.
  const SystemLibrary commonControls(LoadSystemLibrary(L"comctl32.dll"));
  using PFN_INIT_COMMON_CONTROLS_EX = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto pfnInit = SystemProc<PFN_INIT_COMMON_CONTROLS_EX>(commonControls, "InitCommonControlsEx");
  INITCOMMONCONTROLSEX initCtrls{};
  initCtrls.dwSize = sizeof(initCtrls);
  initCtrls.dwICC = ICC_WIN95_CLASSES;
  if (pfnInit != nullptr) pfnInit(&initCtrls);

  CWinApp::InitInstance();
  AfxEnableControlContainer();
  SetRegistryKey(L"应用程序向导生成的本地应用程序");

  CQuellixDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  // The dialog has ended: answer FALSE so that the program ends.
  return FALSE;
}
