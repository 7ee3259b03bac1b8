#pragma once
// Text written as a UI text or strings file may be: UTF-16 of either byte
// order behind its mark. Shared by the tests and the fuzz target of those
// files.

#include <string>

namespace coreplayer::test {

inline std::string utf16Bytes(const std::u16string& text, bool little)
{
    std::string bytes = little ? "\xff\xfe" : "\xfe\xff";
    for (char16_t c : text) {
        const char lo = char(c & 0xff), hi = char(c >> 8);
        bytes += little ? std::string {lo, hi} : std::string {hi, lo};
    }
    return bytes;
}

} // namespace coreplayer::test
