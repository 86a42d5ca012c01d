// A static text line that takes a new text at once but repaints at a pace.
//
// The scan sets the current-item and counters lines for every entry, some
// thousands of times a second. The text changes at once (WM_SETTEXT and
// WM_GETTEXT work as ever, so a reader always gets the last text), but the
// line is repainted at most once per PACED_TEXT_MS, as a screen can show it.
// Under Wine a static control paints itself inside every WM_SETTEXT,
// which would cost the scan more than its file checks.
#pragma once

#include "platform/win32_api.h"

constexpr UINT PACED_TEXT_MS = 30;

// Takes over the painting of hWnd's text changes until the window goes.
void PaceTextRepaints(HWND hWnd);
