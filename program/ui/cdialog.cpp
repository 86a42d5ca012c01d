/*
 * Runs modal dialogs on the Win32 dialog manager and turns its messages into calls on a CDialog
 * object. DoModal passes the object's address through the creation parameter, and DialogProc
 * recovers it for later messages. OnDialogMessage then tries the message maps, and falls back to
 * OnOK or OnCancel for clicks that no row claims. Control values travel through DoDataExchange,
 * which UpdateData runs in either direction.
 */
#include "program/ui/cdialog.h"

namespace {

// Searches the most derived map first and then its bases, so a derived row hides a base row for
// the same message. For WM_COMMAND the low word of wParam must match the control and the high word
// the notification code; other messages match on their number alone.
const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* pMap, UINT message, WPARAM wParam) {
  for (; pMap != nullptr; pMap = pMap->pBaseMap) {
    for (const AFX_MSGMAP_ENTRY* pEntry = pMap->lpEntries; pEntry->nMessage != 0; ++pEntry) {
      if (pEntry->nMessage != message) continue;
      if (message == WM_COMMAND &&
          (pEntry->nID != LOWORD(wParam) || pEntry->nCode != HIWORD(wParam))) {
        continue;
      }
      return pEntry;
    }
  }
  return nullptr;
}

// Messages whose dialog-procedure answer is the result itself rather than a
// handled flag with the result in DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_COMPAREITEM:
    case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON: case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // A wrapper that already has a handle is left alone, so repeated exchanges bind it only once.
  if (rControl.m_hWnd == nullptr) rControl.m_hWnd = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  if (pDX->m_bSaveAndValidate) {
    value = pDX->m_pDlgWnd->GetDlgItemText(nIDC);
  } else {
    pDX->m_pDlgWnd->SetDlgItemText(nIDC, value);
  }
}

const AFX_MSGMAP* CDialog::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
  static const AFX_MSGMAP messageMap = {nullptr, entries};
  return &messageMap;
}

const AFX_MSGMAP* CDialog::GetMessageMap() const { return GetThisMessageMap(); }

void CDialog::DoDataExchange(CDataExchange*) {}

INT_PTR CDialog::DoModal() {
  HWND hParent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nIDTemplate), hParent,
                           DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialog* pThis;
  if (message == WM_INITDIALOG) {
    pThis = reinterpret_cast<CDialog*>(lParam);
    ::SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
    pThis->m_hWnd = hWnd;
  } else {
    pThis = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hWnd, DWLP_USER));
  }
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, while DWLP_USER is still zero, and go
  // to default handling.
  if (pThis == nullptr) return FALSE;
  INT_PTR nResult = FALSE;
  try {
    nResult = pThis->OnDialogMessage(message, wParam, lParam);
  } catch (...) {
    nResult = FALSE;  // the system's default handling takes over
  }
  // Cleared only after dispatch, so a WM_NCDESTROY handler can still use the handle.
  if (message == WM_NCDESTROY) pThis->m_hWnd = nullptr;
  return nResult;
}

INT_PTR CDialog::OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  // Mapped rows come before the built-in buttons: a row for IDOK clicks replaces the OnOK call
  // below.
  if (const AFX_MSGMAP_ENTRY* pEntry = FindEntry(GetMessageMap(), message, wParam)) {
    // Handlers nest (a handler that waits handles sent messages), so the
    // request for default handling is kept per call.
    BOOL bOuterDefault = m_bDefault;
    m_bDefault = FALSE;
    LRESULT lResult = pEntry->pfnThunk(this, wParam, lParam);
    BOOL bDefault = m_bDefault;
    m_bDefault = bOuterDefault;
    // FALSE makes the dialog manager run its own handling too, and the handler's result is
    // dropped.
    if (bDefault) return FALSE;
    if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(lResult);
    ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, lResult);
    return TRUE;
  }
  // Without a mapped row, Enter and Escape also end here, since the dialog manager sends them as
  // IDOK and IDCANCEL commands.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) {
      OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      OnCancel();
      return TRUE;
    }
  }
  return FALSE;
}
