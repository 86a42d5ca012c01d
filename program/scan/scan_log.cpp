/*
 * Builds log names and lines as UTF-16, converts each finished line to bytes and appends it with
 * one write under the log's mutex. The free functions work on the single log in g_scanState, so a
 * line written before OpenScanLog has succeeded is dropped.
 */
#include "program/scan/scan_log.h"

#include <cstdio>
#include <string>

#include "platform/ansi_text.h"
#include "platform/module_path.h"
#include "program/scan/scan_state.h"

namespace {

String16 Widen(const char* psz) {
  String16 str;
  // Each byte becomes one UTF-16 unit, which is right for the ASCII formatted here; without the
  // unsigned cast a byte such as 0xFF could widen to 0xFFFF.
  for (; *psz != 0; ++psz) str += static_cast<Char16>(static_cast<unsigned char>(*psz));
  return str;
}

}  // namespace

String16 FormatLogFileName(const DateTime& utc) {
  char sz[96];
  std::snprintf(sz, sizeof sz, "%s_%04d_%02d_%02d_%02d_%02d_%02d.txt", "AntiVirusLog", utc.nYear,
                utc.nMonth, utc.nDay, utc.nHour, utc.nMinute, utc.nSecond);
  return Widen(sz);
}

String16 FormatRemovalText(const String16& strPath) { return u"删除病毒文件 " + strPath; }

String16 FormatLogLine(const DateTime& local, const Char16* pszText) {
  char sz[64];
  std::snprintf(sz, sizeof sz, "%04d_%02d_%02d_%02d_%02d_%02d ", local.nYear, local.nMonth,
                local.nDay, local.nHour, local.nMinute, local.nSecond);
  String16 str = Widen(sz);
  str += pszText;
  str += u"\r\n";
  return str;
}

bool CScanLog::Open(const String16& strFolder, const DateTime& utc) {
  std::lock_guard<std::mutex> lock(m_mutex);
  String16 strPath = strFolder + FormatLogFileName(utc);
  return m_file.Open(strPath.c_str());
}

void CScanLog::WriteLine(const Char16* pszText) {
  if (pszText == nullptr) return;
  WriteLine(pszText, GetLocalDateTime());
}

void CScanLog::WriteLine(const Char16* pszText, const DateTime& local) {
  if (pszText == nullptr) return;
  // Formatting and conversion come before the lock, so a thread holds up the other one only for
  // the write itself.
  std::string strBytes = String16ToAnsi(FormatLogLine(local, pszText));
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_file.IsOpen()) return;
  m_file.Write(strBytes.data(), strBytes.size());  // a failed write is not retried
}

void OpenScanLog() {
  g_scanState.hLog.Open(GetExecutableFolder(), GetUtcDateTime());
}

void WriteLogLine(const Char16* pszText) {
  g_scanState.hLog.WriteLine(pszText);
}
