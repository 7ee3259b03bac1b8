#pragma once
// The shaping benchmark's sentences (tests/text/engine/layout/fixtures/
// shaping-texts.txt, which the hb-shape comparison test reads too): per
// language its locale, paragraph level, the face asked for and the sentence.

#include "base/text/unicode/UnicodeConversion.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace textlayout::bench {

struct ShapingText {
    std::string locale;
    int32_t level = 0;
    std::u16string face;
    std::u16string sentence;
};

inline std::u16string utf16FromUtf8(const std::string& text)
{
    std::u16string out(text.size() + 1, u'\0');
    out.resize(base::utf8ToUTF16Buffer(text.data(), text.size(), reinterpret_cast<uint16_t*>(out.data()), out.size()));
    return out;
}

// The row of 'key' in the file; an empty sentence when there is none.
inline ShapingText shapingText(const char* path, const std::string& key)
{
    std::ifstream in(path);
    ShapingText result;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.compare(0, key.size() + 1, key + "\t") != 0)
            continue;
        size_t at[4];
        size_t from = 0;
        for (size_t& tab : at) {
            tab = line.find('\t', from);
            if (tab == std::string::npos)
                return result;
            from = tab + 1;
        }
        result.locale = line.substr(at[0] + 1, at[1] - at[0] - 1);
        result.level = std::stoi(line.substr(at[1] + 1, at[2] - at[1] - 1));
        result.face = utf16FromUtf8(line.substr(at[2] + 1, at[3] - at[2] - 1));
        result.sentence = utf16FromUtf8(line.substr(at[3] + 1));
        break;
    }
    return result;
}

} // namespace textlayout::bench
