#pragma once
// The natives of String instances. The receiver is the string value itself
// ('self', never null); Number arguments arrive as doubles, int ones as
// int32_t, with the declared defaults applied by the caller:
//   indexOf s "undefined", start 0      lastIndexOf s "undefined", start 2147483647
//   charAt, charCodeAt index 0           localeCompare other undefined
//   slice, substring start 0, end 2147483647   substr start 0, length 2147483647
// The int forms (_indexOf, _slice, ...) serve callers that already hold ints.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class OxmCore;
class String;
struct CompatibilityRecord;

namespace StringNatives {

int32_t _indexOf(String* self, String* s, int32_t start);
int32_t indexOf(String* self, String* s, double start);
int32_t _lastIndexOf(String* self, String* s, int32_t start);
// A start <= -1 finds nothing, even for an empty s.
int32_t lastIndexOf(String* self, String* s, double start);

// Out of range: the empty string. Units below 128 come from the core's cache.
String* charAt(OxmCore* core, String* self, double index);
// Out of range: NaN.
double charCodeAt(String* self, double index);

String* _slice(OxmCore* core, String* self, int32_t start, int32_t end);
String* slice(OxmCore* core, String* self, double start, double end);
String* _substring(OxmCore* core, String* self, int32_t start, int32_t end);
String* substring(OxmCore* core, String* self, double start, double end);
// A negative length counts the end from the string's end when start + length
// is negative: substr(1, -3) of five units is units 1 and 2.
String* _substr(OxmCore* core, String* self, int32_t start, int32_t length);
String* substr(OxmCore* core, String* self, double start, double length);

String* toLowerCase(OxmCore* core, String* self);
String* toUpperCase(OxmCore* core, String* self);

// self's unit minus other's at the first difference, else the sign of the
// length difference. A null or undefined 'other' compares as its text when
// 'compatibility' has 0x2000; without it the result is 1 for an empty self, else 0.
int32_t localeCompare(OxmCore* core, String* self, Atom other, const CompatibilityRecord& compatibility);

constexpr uint32_t kLocaleCompareNullAsText = 0x2000;

} // namespace StringNatives

} // namespace qorex
