/*
 * Turns one line of text into a flat list of named values in a single pass from left to right.
 * ParseJsonLine hands a cursor to ReadObject, which loops over the members and has ReadValue pick
 * a reader by the next character. The cursor's position is the state these steps share. A step
 * that returns false may leave the position and its output half advanced, so any failure has to
 * end the whole parse; ParseJsonLine then clears what was gathered.
 */
#include "program/report/json_line.h"

namespace {

// A cursor over the line; every read checks the end first.
class CJsonCursor {
 public:
  explicit CJsonCursor(std::string_view line) : m_line(line) {}

  bool AtEnd() const { return m_nAt == m_line.size(); }
  // The '\0' given at the end matches none of the characters callers look for, so they need no end
  // check of their own.
  char Peek() const { return AtEnd() ? '\0' : m_line[m_nAt]; }
  bool Take(char c) {
    if (AtEnd() || m_line[m_nAt] != c) return false;
    ++m_nAt;
    return true;
  }
  // substr shortens to what is left, so a cut word such as "tru" compares unequal. What follows
  // the word is not looked at: in "truex" the x is refused later by ReadObject, which wants a
  // comma or brace.
  bool TakeWord(std::string_view word) {
    if (m_line.substr(m_nAt, word.size()) != word) return false;
    m_nAt += word.size();
    return true;
  }
  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n')) ++m_nAt;
  }
  bool ReadString(String16* pstr);
  bool ReadNumber(JsonMember* pMember);

 private:
  bool ReadHex4(Char16* pc);
  bool ReadEscape(String16* pstr);
  bool ReadUtf8(String16* pstr);
  bool TakeDigits();

  std::string_view m_line;
  size_t m_nAt = 0;
};

bool CJsonCursor::ReadHex4(Char16* pc) {
  if (m_line.size() - m_nAt < 4) return false;
  unsigned n = 0;
  for (int i = 0; i < 4; ++i) {
    char c = m_line[m_nAt++];
    unsigned nDigit;
    if (c >= '0' && c <= '9') {
      nDigit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      nDigit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      nDigit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    n = n * 16 + nDigit;
  }
  *pc = static_cast<Char16>(n);
  return true;
}

bool CJsonCursor::ReadEscape(String16* pstr) {
  if (AtEnd()) return false;
  char c = m_line[m_nAt++];
  switch (c) {
    case '"': *pstr += u'"'; return true;
    case '\\': *pstr += u'\\'; return true;
    case '/': *pstr += u'/'; return true;
    case 'b': *pstr += u'\b'; return true;
    case 'f': *pstr += u'\f'; return true;
    case 'n': *pstr += u'\n'; return true;
    case 'r': *pstr += u'\r'; return true;
    case 't': *pstr += u'\t'; return true;
    case 'u': {
      Char16 cUnit;
      if (!ReadHex4(&cUnit)) return false;
      *pstr += cUnit;  // halves of a pair are joined by being kept in order
      return true;
    }
    default: return false;
  }
}

// One character of raw UTF-8, strictly (text16.h): a record is valid
// UTF-8 throughout, so a stray byte ends the line.
bool CJsonCursor::ReadUtf8(String16* pstr) {
  uint32_t nCodePoint = 0;
  size_t cb = DecodeUtf8(m_line.substr(m_nAt), &nCodePoint);
  // Going on with a length of zero would leave the position where it is and keep ReadString
  // looping forever.
  if (cb == 0) return false;
  m_nAt += cb;
  AppendUtf16(pstr, nCodePoint);
  return true;
}

bool CJsonCursor::ReadString(String16* pstr) {
  pstr->clear();
  if (!Take('"')) return false;
  for (;;) {
    if (AtEnd()) return false;
    char c = m_line[m_nAt];
    if (c == '"') {
      ++m_nAt;
      return true;
    }
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and all
    // non-ASCII text would be refused here.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c == '\\') {
      ++m_nAt;
      if (!ReadEscape(pstr)) return false;
    } else if (!ReadUtf8(pstr)) {
      return false;
    }
  }
}

bool CJsonCursor::TakeDigits() {
  size_t nStart = m_nAt;
  while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++m_nAt;
  return m_nAt > nStart;
}

bool CJsonCursor::ReadNumber(JsonMember* pMember) {
  size_t nStart = m_nAt;
  bool bNegative = Take('-');
  // A leading zero stands alone: "01" ends as a number after the 0, and ReadObject then refuses
  // the 1.
  if (Peek() == '0') {
    ++m_nAt;
  } else if (!TakeDigits()) {
    return false;
  }
  bool bWhole = true;
  if (Take('.')) {
    bWhole = false;
    if (!TakeDigits()) return false;
  }
  if (Peek() == 'e' || Peek() == 'E') {
    ++m_nAt;
    bWhole = false;
    if (!Take('+')) Take('-');
    if (!TakeDigits()) return false;
  }
  std::string_view text = m_line.substr(nStart, m_nAt - nStart);
  pMember->strText.assign(text.begin(), text.end());  // ASCII digits and signs
  // Set before the early returns below, so a fraction or a number too large still succeeds, with
  // its text alone.
  pMember->bInteger = false;
  pMember->nInteger = 0;
  if (!bWhole) return true;
  // Whole: it fits when each step stays inside int64_t.
  int64_t n = 0;
  for (char c : text.substr(bNegative ? 1 : 0)) {
    int nDigit = c - '0';
    // Tests before multiplying, since signed overflow is undefined. With n = 922337203685477580, a
    // last digit 7 gives a limit equal to n and passes; 8 gives a limit one lower, and the number
    // stays text.
    if (n > (INT64_MAX - nDigit) / 10) return true;
    n = n * 10 + nDigit;
  }
  pMember->bInteger = true;
  pMember->nInteger = bNegative ? -n : n;
  return true;
}

bool ReadValue(CJsonCursor& cursor, JsonMember* pMember) {
  char c = cursor.Peek();
  if (c == '"') {
    pMember->nKind = JSON_STRING;
    return cursor.ReadString(&pMember->strText);
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    pMember->nKind = JSON_NUMBER;
    return cursor.ReadNumber(pMember);
  }
  if (cursor.TakeWord("true")) {
    pMember->nKind = JSON_TRUE;
  } else if (cursor.TakeWord("false")) {
    pMember->nKind = JSON_FALSE;
  } else if (cursor.TakeWord("null")) {
    pMember->nKind = JSON_NULL;
  } else {
    return false;
  }
  return true;
}

bool ReadObject(CJsonCursor& cursor, JsonObject* pObject) {
  cursor.SkipSpace();
  if (!cursor.Take('{')) return false;
  cursor.SkipSpace();
  if (cursor.Take('}')) return true;
  for (;;) {
    if (pObject->size() == JSON_MEMBERS_MAX) return false;
    JsonMember member{};
    cursor.SkipSpace();
    if (!cursor.ReadString(&member.strName)) return false;
    if (FindMember(*pObject, member.strName) != nullptr) return false;
    cursor.SkipSpace();
    if (!cursor.Take(':')) return false;
    cursor.SkipSpace();
    if (!ReadValue(cursor, &member)) return false;
    pObject->push_back(std::move(member));
    cursor.SkipSpace();
    // After a comma the loop demands another name, which is how "{"a":1,}" is refused.
    if (cursor.Take('}')) return true;
    if (!cursor.Take(',')) return false;
  }
}

}  // namespace

bool ParseJsonLine(std::string_view line, JsonObject* pObject) {
  pObject->clear();
  if (line.size() > JSON_LINE_MAX) return false;
  CJsonCursor cursor(line);
  bool bRead = ReadObject(cursor, pObject);
  cursor.SkipSpace();
  if (!bRead || !cursor.AtEnd()) {
    pObject->clear();
    return false;
  }
  return true;
}

// The pointer leads into the vector itself, so it holds only until the object is changed or parsed
// into again.
const JsonMember* FindMember(const JsonObject& object, std::u16string_view name) {
  for (const JsonMember& member : object) {
    if (member.strName == name) return &member;
  }
  return nullptr;
}

const JsonMember* FindMember(const JsonObject& object, std::string_view asciiName) {
  for (const JsonMember& member : object) {
    if (EqualsAscii(member.strName, asciiName)) return &member;
  }
  return nullptr;
}
