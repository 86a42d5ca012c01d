#include "program/ui/paced_text.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr UINT_PTR PACED_TIMER_ID = 0x7E57;

// Kept in the control's GWLP_USERDATA from PaceTextRepaints to WM_NCDESTROY.
// A plain window-procedure subclass, not the common controls' subclass
// list: under Wine that list is looked up in a window property, a server
// request twice per message, and the scan sends a text per entry.
//
// The text itself is kept here and handed to the window's own store only
// when the line is repainted: under Wine that store is a request to the
// server, and it sits on the scan's path once per entry.
struct PacedText {
  WNDPROC pfnControl;     // the control's own procedure
  bool bDue = false;      // a repaint is due (its timer runs)
  std::wstring strText;   // what the line says
};

LRESULT CopyText(const std::wstring& strText, WPARAM cchBuffer, LPARAM lParam) {
  auto* pszBuffer = reinterpret_cast<wchar_t*>(lParam);
  if (pszBuffer == nullptr || cchBuffer == 0) return 0;
  size_t cch = std::min<size_t>(strText.size(), cchBuffer - 1);
  strText.copy(pszBuffer, cch);
  pszBuffer[cch] = L'\0';
  return static_cast<LRESULT>(cch);
}

LRESULT CALLBACK PacedTextProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pPaced = reinterpret_cast<PacedText*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  switch (message) {
    case WM_SETTEXT: {
      const auto* pszText = reinterpret_cast<const wchar_t*>(lParam);
      pPaced->strText.assign(pszText != nullptr ? pszText : L"");
      if (!pPaced->bDue && ::SetTimer(hWnd, PACED_TIMER_ID, PACED_TEXT_MS, nullptr) != 0) pPaced->bDue = true;
      // Without a timer the line is stored and repainted now rather than never.
      if (!pPaced->bDue) {
        ::DefWindowProcW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pPaced->strText.c_str()));
        ::InvalidateRect(hWnd, nullptr, TRUE);
      }
      return TRUE;
    }
    case WM_GETTEXT:
      return CopyText(pPaced->strText, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(pPaced->strText.size());
    case WM_TIMER:
      if (wParam != PACED_TIMER_ID) break;
      ::KillTimer(hWnd, PACED_TIMER_ID);
      pPaced->bDue = false;
      // The window's own store, without the control's repaint, then one.
      ::DefWindowProcW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pPaced->strText.c_str()));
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
  int cch = ::GetWindowTextLengthW(hWnd);
  if (cch > 0) {
    pPaced->strText.resize(static_cast<size_t>(cch) + 1);
    pPaced->strText.resize(static_cast<size_t>(::GetWindowTextW(hWnd, pPaced->strText.data(), cch + 1)));
  }
  ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pPaced.release()));
  ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PacedTextProc));
}
