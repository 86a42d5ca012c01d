#include "program/ui/paced_text.h"

#include <memory>

namespace {

constexpr UINT_PTR PACED_TIMER_ID = 0x7E57;

// Kept in the control's GWLP_USERDATA from PaceTextRepaints to WM_NCDESTROY.
// A plain window-procedure subclass, not the common controls' subclass
// list: under Wine that list is looked up in a window property, a server
// request twice per message, and the scan sends a text per entry.
struct PacedText {
  WNDPROC pfnControl;  // the control's own procedure
  bool bDue;           // a repaint is due (its timer runs)
};

LRESULT CALLBACK PacedTextProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pPaced = reinterpret_cast<PacedText*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  switch (message) {
    case WM_SETTEXT: {
      // The window's own text store, without the control's repaint.
      LRESULT lResult = ::DefWindowProcW(hWnd, message, wParam, lParam);
      if (!pPaced->bDue && ::SetTimer(hWnd, PACED_TIMER_ID, PACED_TEXT_MS, nullptr) != 0) pPaced->bDue = true;
      return lResult;
    }
    case WM_TIMER:
      if (wParam != PACED_TIMER_ID) break;
      ::KillTimer(hWnd, PACED_TIMER_ID);
      pPaced->bDue = false;
      ::InvalidateRect(hWnd, nullptr, TRUE);
      return 0;
    case WM_NCDESTROY: {
      std::unique_ptr<PacedText> pOwned(pPaced);
      ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pOwned->pfnControl));
      ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
      return ::CallWindowProcW(pOwned->pfnControl, hWnd, message, wParam, lParam);
    }
    default:
      break;
  }
  return ::CallWindowProcW(pPaced->pfnControl, hWnd, message, wParam, lParam);
}

}  // namespace

void PaceTextRepaints(HWND hWnd) {
  auto pPaced = std::make_unique<PacedText>();
  pPaced->pfnControl = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
  pPaced->bDue = false;
  ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pPaced.release()));
  ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PacedTextProc));
}
