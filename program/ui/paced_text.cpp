#include "program/ui/paced_text.h"

#include <commctrl.h>

namespace {

constexpr UINT_PTR PACED_SUBCLASS_ID = 0x7E57;
constexpr UINT_PTR PACED_TIMER_ID = 0x7E57;

// dwRefData: whether a repaint is due (its timer runs).
LRESULT CALLBACK PacedTextProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR dwRefData) {
  switch (message) {
    case WM_SETTEXT: {
      // The window's own text store, without the control's repaint.
      LRESULT lResult = ::DefWindowProcW(hWnd, message, wParam, lParam);
      if (dwRefData == 0 && ::SetTimer(hWnd, PACED_TIMER_ID, PACED_TEXT_MS, nullptr) != 0) {
        ::SetWindowSubclass(hWnd, PacedTextProc, PACED_SUBCLASS_ID, 1);
      }
      return lResult;
    }
    case WM_TIMER:
      if (wParam != PACED_TIMER_ID) break;
      ::KillTimer(hWnd, PACED_TIMER_ID);
      ::SetWindowSubclass(hWnd, PacedTextProc, PACED_SUBCLASS_ID, 0);
      ::InvalidateRect(hWnd, nullptr, TRUE);
      return 0;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(hWnd, PacedTextProc, PACED_SUBCLASS_ID);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(hWnd, message, wParam, lParam);
}

}  // namespace

void PaceTextRepaints(HWND hWnd) { ::SetWindowSubclass(hWnd, PacedTextProc, PACED_SUBCLASS_ID, 0); }
