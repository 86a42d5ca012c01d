// CString: the dialog's growable UTF-16 text, with printf-style formatting.
// Holds only what the dialog uses; wide format strings read %s as wide text.
#pragma once

#include <string>

#include "platform/win32_api.h"

class CString {
 public:
  CString() = default;
  CString(const wchar_t* psz) : m_str(psz ? psz : L"") {}  // NOLINT: implicit like the framework's
  CString(const wchar_t* pch, int nLength) : m_str(pch, static_cast<size_t>(nLength)) {}

  int GetLength() const { return static_cast<int>(m_str.size()); }
  BOOL IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  wchar_t GetAt(int nIndex) const { return m_str[static_cast<size_t>(nIndex)]; }
  operator const wchar_t*() const { return m_str.c_str(); }  // NOLINT: the framework converts implicitly
  const wchar_t* GetString() const { return m_str.c_str(); }

  CString& operator=(const wchar_t* psz) {
    m_str = psz ? psz : L"";
    return *this;
  }
  CString& operator+=(const wchar_t* psz) {
    if (psz) m_str += psz;
    return *this;
  }
  CString& operator+=(wchar_t ch) {
    m_str += ch;
    return *this;
  }
  bool operator==(const wchar_t* psz) const { return m_str == (psz ? psz : L""); }

  // Replaces the text with the formatted arguments, however long the result.
  void Format(const wchar_t* pszFormat, ...);

 private:
  std::wstring m_str;
};
