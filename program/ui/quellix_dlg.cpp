// Start-up, painting and message map of the main dialog.
#include "program/ui/quellix_dlg.h"

#include <direct.h>

#include <cstring>

#include "platform/process_source.h"
#include "platform/thread.h"
#include "program/scan/scan_log.h"
#include "program/scan/scan_state.h"
#include "program/scan/scan_thread.h"
#include "program/ui/paced_text.h"

BEGIN_MESSAGE_MAP(CQuellixDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(IDC_BTN_START, OnBnClickedStart)
  ON_BN_CLICKED(IDC_BTN_PAUSE, OnBnClickedPause)
  ON_WM_CLOSE()
  ON_WM_DROPFILES()
  ON_BN_CLICKED(IDC_BTN_BROWSE, OnBnClickedBrowse)
  ON_BN_CLICKED(IDC_BTN_DELETE, OnBnClickedDelete)
  ON_BN_CLICKED(IDC_BTN_SELECTALL, OnBnClickedSelectAll)
  ON_MESSAGE(WM_SCAN_CALL, OnScanCall)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CQuellixDlg::CQuellixDlg(CWnd* pParent)
    : CDialog(IDD, pParent), m_szDrives{} {
  m_hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
  m_bDropPath = FALSE;
  m_bBrowsePath = FALSE;
}

CQuellixDlg::~CQuellixDlg() {
  // Enter and Escape end the dialog without stopping a scan. Its thread
  // must not reach this object once it is gone: stop it and let it finish
  // its item (its calls into the ended dialog return: see
  // CallOnDialogThread).
  if (g_scanState.hThread.IsValid() && !g_scanState.bIdle) {
    StopScanThread();
    WaitForThread(g_scanState.hThread.Get(), 0xFFFFFFFF);
  }
}

void CQuellixDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LIST_RESULT, m_listResult);
  DDX_Control(pDX, IDC_BTN_START, m_btnStart);
  DDX_Control(pDX, IDC_STATIC_STATUS, m_staticStatus);
  DDX_Control(pDX, IDC_STATIC_ITEM, m_staticItem);
  DDX_Control(pDX, IDC_STATIC_COUNTERS, m_staticCounters);
  DDX_Text(pDX, IDC_EDIT_PATH, m_strPath);
}

BOOL CQuellixDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_dwDialogThreadId = ::GetCurrentThreadId();

  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  EnableDebugPrivilege();
  InitControls();
  OpenScanLog();

  // A drive is ready when it can become the current drive; the test leaves
  // the last ready drive current.
  int nDrives = 0;
  for (int nDrive = 1; nDrive <= 26; ++nDrive) {
    if (_chdrive(nDrive) == 0) m_szDrives[nDrives++] = static_cast<char>('A' + nDrive - 1);
  }
  for (int i = 0; i < nDrives; ++i) {
    m_strPath += static_cast<wchar_t>(m_szDrives[i]);
    m_strPath += L":\\";
  }
  UpdateData(FALSE);
  return TRUE;
}

void CQuellixDlg::InitControls() {
  CWnd btnPause = GetDlgItem(IDC_BTN_PAUSE);
  btnPause.EnableWindow(FALSE);
  btnPause.SetWindowText(L"　暂　停　");

  PaceTextRepaints(m_staticItem.m_hWnd);
  PaceTextRepaints(m_staticCounters.m_hWnd);

  m_listResult.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  m_listResult.InsertColumn(0, L"　 文　件　名　", LVCFMT_LEFT, 110);
  m_listResult.InsertColumn(1, L"　病毒名称　", LVCFMT_CENTER, 130);
  m_listResult.InsertColumn(2, L"　　　　　文　　　　　件　　　　　路　　　　　径", LVCFMT_LEFT, 455);

  SetStatusText(u"请 单 击 “开 始” 启 动 扫 描");
  UpdateCounters();
}

void CQuellixDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    int cxIcon = ::GetSystemMetrics(SM_CXICON);
    int cyIcon = ::GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    int x = (rect.right - rect.left - cxIcon + 1) / 2;
    int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
  } else {
    CDialog::OnPaint();
  }
}

HCURSOR CQuellixDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
