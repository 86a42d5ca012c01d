/*
 * Implements the window and list-view wrappers whose calls need a text buffer or a filled
 * structure. Text is read into a temporary buffer and returned as a CString, while list operations
 * pack their arguments into a zeroed structure and send it synchronously, so the structure can
 * live on the stack.
 */
#include "program/ui/cwnd.h"

#include <commctrl.h>

#include <vector>

namespace {

CString TextOf(HWND hWnd) {
  int nLength = ::GetWindowTextLengthW(hWnd);
  if (nLength <= 0) return CString();
  std::vector<wchar_t> buffer(static_cast<size_t>(nLength) + 1);
  int nCopied = ::GetWindowTextW(hWnd, buffer.data(), nLength + 1);
  // Uses the count actually copied, because the text may have changed since its length was read.
  return CString(buffer.data(), nCopied < 0 ? 0 : nCopied);
}

}  // namespace

CString CWnd::GetWindowText() const { return TextOf(m_hWnd); }

CWnd CWnd::GetDlgItem(int nID) const {
  CWnd wnd;
  // Stays null when the window has no control with this identifier.
  wnd.m_hWnd = ::GetDlgItem(m_hWnd, nID);
  return wnd;
}

CString CWnd::GetDlgItemText(int nID) const { return TextOf(::GetDlgItem(m_hWnd, nID)); }

int CListCtrl::InsertColumn(int nCol, const wchar_t* pszHeading, int nFormat, int nWidth) const {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
  column.fmt = nFormat;
  column.cx = nWidth;
  column.pszText = const_cast<wchar_t*>(pszHeading);
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, nCol, reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::InsertItem(int nItem, const wchar_t* pszItem) const {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  // Insertion takes the row from the structure, whereas the text and state messages below take it
  // from wParam.
  item.iItem = nItem;
  item.pszText = const_cast<wchar_t*>(pszItem);
  return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const wchar_t* pszText) const {
  LVITEMW item{};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<wchar_t*>(pszText);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, nItem, reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // The control copies at most the buffer; grow until the text fits.
  std::vector<wchar_t> buffer(260);
  for (;;) {
    LVITEMW item{};
    item.iSubItem = nSubItem;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    int nCopied = static_cast<int>(SendMessage(LVM_GETITEMTEXTW, nItem, reinterpret_cast<LPARAM>(&item)));
    // A count of size - 1 may mean truncation: 259 characters in the first 260 trigger a retry
    // with 1040. Growth ends at 66560, the first size past the limit, and whatever fits there is
    // returned.
    if (nCopied < static_cast<int>(buffer.size()) - 1 || buffer.size() >= 65536) {
      return CString(buffer.data(), nCopied < 0 ? 0 : nCopied);
    }
    buffer.resize(buffer.size() * 4);
  }
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) const {
  LVITEMW item{};
  item.state = nState;
  // Only the state bits set in nMask change; the row's other bits keep their values.
  item.stateMask = nMask;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, nItem, reinterpret_cast<LPARAM>(&item)));
}
