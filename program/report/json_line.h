// One line of JSON read from outside bytes: an object whose members are
// strings, numbers, true, false or null (no nested objects or arrays, which
// no record line holds).
//
// Strict and bounded: at most JSON_LINE_MAX bytes and JSON_MEMBERS_MAX
// members, no repeated name, UTF-8 that is valid, no raw control
// character, numbers by JSON's grammar, nothing after the object but
// spaces. Strings are read into UTF-16 as they were written, \uXXXX
// escapes of lone surrogates included (the scanner writes a stray byte of
// a POSIX file name so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text16.h"

constexpr size_t JSON_LINE_MAX = 1 << 20;
constexpr size_t JSON_MEMBERS_MAX = 64;

enum JsonKind {
  JSON_STRING,
  JSON_NUMBER,
  JSON_TRUE,
  JSON_FALSE,
  JSON_NULL,
};

struct JsonMember {
  String16 strName;
  JsonKind nKind;
  String16 strText;      // JSON_STRING: the string; JSON_NUMBER: the number as written
  bool bInteger;         // JSON_NUMBER: a whole number that fits nInteger
  int64_t nInteger;
};

using JsonObject = std::vector<JsonMember>;

// False, with *pObject empty, for anything but one such object.
bool ParseJsonLine(std::string_view line, JsonObject* pObject);

// The member of that name; null when there is none.
const JsonMember* FindMember(const JsonObject& object, std::u16string_view name);
// The same for a name in 7-bit text (the record's names, record_format.h).
const JsonMember* FindMember(const JsonObject& object, std::string_view asciiName);
