// A modal dialog on a template resource, with data exchange and a message
// map. The dialog procedure is static: it keeps the object's address in
// DWLP_USER from WM_INITDIALOG on and forwards each message to it; no
// exception leaves it.
#pragma once

#include "platform/win32_api.h"
#include "program/ui/cstring.h"
#include "program/ui/cwnd.h"

class CDialog;

// One message-map row: the message, and for WM_COMMAND the control and the
// notification code; the thunk calls the member handler.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  LRESULT (*pfnThunk)(CDialog* pThis, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* pBaseMap;
  const AFX_MSGMAP_ENTRY* lpEntries;  // ends with a row whose nMessage is 0
};

#define DECLARE_MESSAGE_MAP() \
 protected:                   \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                   \
    using ThisClass = theClass;                                                       \
    static const AFX_MSGMAP* const pBase = baseClass::GetThisMessageMap();            \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                       \
      {0, 0, 0, nullptr}};                      \
    static const AFX_MSGMAP messageMap = {pBase, entries}; \
    return &messageMap;                         \
  }

#define AFX_THIS(p) static_cast<ThisClass*>(p)
#define ON_WM_PAINT() \
  {WM_PAINT, 0, 0, [](CDialog* p, WPARAM, LPARAM) -> LRESULT { AFX_THIS(p)->OnPaint(); return 0; }},
#define ON_WM_QUERYDRAGICON()                                                     \
  {WM_QUERYDRAGICON, 0, 0, [](CDialog* p, WPARAM, LPARAM) -> LRESULT {            \
     return reinterpret_cast<LRESULT>(AFX_THIS(p)->OnQueryDragIcon()); }},
#define ON_WM_CLOSE() \
  {WM_CLOSE, 0, 0, [](CDialog* p, WPARAM, LPARAM) -> LRESULT { AFX_THIS(p)->OnClose(); return 0; }},
#define ON_WM_DROPFILES()                                                                  \
  {WM_DROPFILES, 0, 0, [](CDialog* p, WPARAM w, LPARAM) -> LRESULT {                       \
     AFX_THIS(p)->OnDropFiles(reinterpret_cast<HDROP>(w)); return 0; }},
#define ON_WM_TIMER()                                                                       \
  {WM_TIMER, 0, 0, [](CDialog* p, WPARAM w, LPARAM) -> LRESULT {                            \
     AFX_THIS(p)->OnTimer(static_cast<UINT_PTR>(w)); return 0; }},
#define ON_BN_CLICKED(id, memberFn)                                                    \
  {WM_COMMAND, BN_CLICKED, (id), [](CDialog* p, WPARAM, LPARAM) -> LRESULT {           \
     AFX_THIS(p)->memberFn(); return 0; }},
#define ON_MESSAGE(message, memberFn) \
  {(message), 0, 0, [](CDialog* p, WPARAM w, LPARAM l) -> LRESULT { return AFX_THIS(p)->memberFn(w, l); }},

// Direction and target of one data exchange.
class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
};

// Binds a wrapper to the dialog's control nIDC.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// Copies between a control's text and a string, in the exchange's direction.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
      : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}
  virtual ~CDialog() = default;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Runs the dialog until EndDialog; answers its result, -1 when it could
  // not be created.
  INT_PTR DoModal();
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  void EndDialog(int nResult) const { ::EndDialog(m_hWnd, nResult); }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  static const AFX_MSGMAP* GetThisMessageMap();

 protected:
  virtual const AFX_MSGMAP* GetMessageMap() const;
  virtual void DoDataExchange(CDataExchange* pDX);

  // Handlers that leave the message to the system's dialog handling.
  void OnPaint() { Default(); }
  void OnClose() { Default(); }
  // Inside a handler: let the system's default handling run as well.
  void Default() { m_bDefault = TRUE; }

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam);

  BOOL m_bDefault = FALSE;
};
