// Identifiers of the program's resources and of the main dialog's controls.
#pragma once

#define IDD_QUELLIX_DIALOG 102
#define IDR_MAINFRAME 128

#define IDC_BTN_START 1003
#define IDC_STATIC_ITEM 1006
#define IDC_LIST_RESULT 1007
#define IDC_BTN_PAUSE 1009
#define IDC_STATIC_STATUS 1010
#define IDC_STATIC_COUNTERS 1011
#define IDC_BTN_DELETE 1012
#define IDC_BTN_SELECTALL 1016
#define IDC_BTN_BROWSE 1028
#define IDC_EDIT_PATH 1029

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
