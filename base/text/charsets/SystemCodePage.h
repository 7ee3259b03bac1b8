#pragma once
// The system code page of the process: a setting, read once, that decides
// which bytes start a double-byte character in text of content older than
// UTF-8 and what that text decodes as. Unset, it is what the process's
// locale says (LC_ALL, else LC_CTYPE, else LANG). The byte tables come from
// glibc's iconv conversion of each code page.

#include <cstdint>
#include <string_view>

namespace base {

enum class SystemCodePage : int32_t {
    SingleByte = 0,
    Japanese = 1,             // Shift_JIS
    TraditionalChinese = 2,   // Big5
    Korean = 3,               // EUC-KR
    SimplifiedChinese = 25,   // GB2312
};

// Before the first query; later calls are ignored (the answer is computed once).
void setSystemCodePage(SystemCodePage page);
SystemCodePage systemCodePage();
// The code page of a locale name ("ja_JP.SJIS", "zh_TW.UTF-8", "C"): its
// character set when that is one of the double-byte pages (or an encoding
// of the same script), else its language (Japanese, Korean, Chinese of
// Taiwan, Hong Kong and Macao, other Chinese); everything else is single-byte.
SystemCodePage systemCodePageOfLocale(std::string_view locale);
bool isDoubleByteSystemCodePage();
// The iconv charset name of a double-byte code page; null for others.
const char* codePageCharset(SystemCodePage page);
// Whether 'byte' starts a two-byte character of the code page: the byte
// alone does not convert, and some byte after it makes one character
// outside the private-use area.
bool isLeadByteInCodePage(SystemCodePage page, uint8_t byte);

} // namespace base
