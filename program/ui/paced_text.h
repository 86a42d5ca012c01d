// A static text line that takes a new text at once but repaints at a pace.
//
// The scan sets the current-item and counters lines for every entry, some
// thousands of times a second. The text changes at once (WM_SETTEXT and
// WM_GETTEXT work as ever, so a reader always gets the last text), but the
// line is repainted at most once per PACED_TEXT_MS, as a screen can show it.
// Under Wine a static control paints itself inside every WM_SETTEXT,
// which would cost the scan more than its file checks; and the window's own
// text store is a request to the server, so it takes the text at the same
// pace (what reads it without a message, such as another process's
// GetWindowText, sees the line as last painted).
#pragma once

#include "platform/win32_api.h"

constexpr UINT PACED_TEXT_MS = 30;

// Takes over the painting of hWnd's text changes until the window goes.
void PaceTextRepaints(HWND hWnd);
