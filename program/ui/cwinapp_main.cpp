// Program entry of a framework application: the static application object
// is constructed before this runs.
#include "platform/library_search.h"
#include "program/ui/cwinapp.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything loads a library by name: the program runs elevated,
  // often from a download folder.
  RestrictLibrarySearch();
  CWinApp* pApp = AfxGetApp();
  if (pApp == nullptr) return 1;
  int nResult = 0;
  try {
    // A dialog program's InitInstance answers FALSE once its dialog has
    // ended; there is no message loop to run either way.
    pApp->InitInstance();
    nResult = pApp->ExitInstance();
  } catch (...) {
    nResult = 1;
  }
  return nResult;
}
