#include "program/ui/cwinapp.h"

namespace {
CWinApp* g_pApp = nullptr;  // the one application object, set by its constructor
}

CWinApp::CWinApp(const wchar_t* pszAppName) : m_pszAppName(pszAppName) { g_pApp = this; }

CWinApp::~CWinApp() {
  if (g_pApp == this) g_pApp = nullptr;
}

CWinApp* AfxGetApp() { return g_pApp; }
