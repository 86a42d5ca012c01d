#include "program/ui/quellix_app.h"

#include <commctrl.h>

#include "program/ui/quellix_dlg.h"

CQuellixApp theApp;

BOOL CQuellixApp::InitInstance() {
  INITCOMMONCONTROLSEX initCtrls{};
  initCtrls.dwSize = sizeof(initCtrls);
  initCtrls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&initCtrls);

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
