#pragma once
// The layout benchmarks' paragraphs: a sentence repeated to 10,000 UTF-16 units.

#include <string>

namespace textlayout::bench {

inline std::u16string repeated(const std::u16string& sentence)
{
    std::u16string text;
    while (text.size() < 10000)
        text += sentence;
    text.resize(10000);
    return text;
}

} // namespace textlayout::bench
