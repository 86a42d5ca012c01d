// Thin window wrappers: each holds only its HWND and sends the one message
// that an operation needs. Nothing here owns the window it names.
#pragma once

#include "platform/win32_api.h"

#include <commctrl.h>
#include "program/ui/cstring.h"

class CWnd {
 public:
  HWND m_hWnd = nullptr;

  HWND GetSafeHwnd() const { return m_hWnd; }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  void SetWindowText(const wchar_t* pszText) const { ::SetWindowTextW(m_hWnd, pszText); }
  CString GetWindowText() const;
  BOOL EnableWindow(BOOL bEnable = TRUE) const { return ::EnableWindow(m_hWnd, bEnable); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  void GetClientRect(RECT* pRect) const { ::GetClientRect(m_hWnd, pRect); }

  // A control of this window by its identifier (an unattached wrapper).
  CWnd GetDlgItem(int nID) const;
  void SetDlgItemText(int nID, const wchar_t* pszText) const { ::SetDlgItemTextW(m_hWnd, nID, pszText); }
  CString GetDlgItemText(int nID) const;
};

class CButton : public CWnd {};
class CStatic : public CWnd {};

// Report-style list view.
class CListCtrl : public CWnd {
 public:
  DWORD SetExtendedStyle(DWORD dwStyle) const {
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwStyle));
  }
  int InsertColumn(int nCol, const wchar_t* pszHeading, int nFormat, int nWidth) const;
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  int InsertItem(int nItem, const wchar_t* pszItem) const;
  BOOL SetItemText(int nItem, int nSubItem, const wchar_t* pszText) const;
  CString GetItemText(int nItem, int nSubItem) const;
  BOOL DeleteItem(int nItem) const { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, nItem)); }
  BOOL DeleteAllItems() const { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  UINT GetItemState(int nItem, UINT nMask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, nItem, nMask));
  }
  BOOL SetItemState(int nItem, UINT nState, UINT nMask) const;
};

// Paint context of one WM_PAINT: BeginPaint on construction, EndPaint on
// destruction.
class CPaintDC {
 public:
  explicit CPaintDC(const CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }
  ~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON hIcon) const { return ::DrawIcon(m_hDC, x, y, hIcon); }

  HDC m_hDC = nullptr;
  PAINTSTRUCT m_ps{};

 private:
  HWND m_hWnd;
};
