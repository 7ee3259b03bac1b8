#include "text/classic/fonts/DeviceFontNames.h"

#include <cstring>

namespace coreplayer::text {

namespace {

constexpr const char* kGothic = "Hiragino Kaku Gothic ProN";
constexpr const char* kMincho = "Heiti J";

bool equalsIgnoringAsciiCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

struct GenericName {
    const char* name;
    const char* font;
};

// Shift-JIS forms first, then UTF-8; in UTF-8 the Mincho name has no underscore.
constexpr GenericName kGenericNames[] = {
    { "_sans", "Helvetica" },
    { "_serif", "Times New Roman" },
    { "_typewriter", "Courier New" },
    { "_\x83\x53\x83\x56\x83\x62\x83\x4e", kGothic },   // _ゴシック
    { "_\x93\x99\x95\x9d", kGothic },                   // _等幅
    { "_\x96\xbe\x92\xa9", kMincho },                   // _明朝
    { "_ゴシック", kGothic },
    { "_等幅", kGothic },
    { "明朝", kMincho },
};

}

std::string mapGenericFontName(const std::string& name)
{
    for (const GenericName& g : kGenericNames)
        if (equalsIgnoringAsciiCase(name, g.name))
            return g.font;
    return name;
}

std::string mapGenericFontNameForEngine(const std::string& name)
{
    return equalsIgnoringAsciiCase(name, "_sans") ? std::string("Arial") : mapGenericFontName(name);
}

std::string fallbackFontName(int32_t version, bool japaneseFont, int32_t language)
{
    if (version < 6)
        return japaneseFont ? kGothic : "Times New Roman";
    switch (language) {
    case 2: return kGothic;
    case 3: return "AppleGothic";
    case 4: return "Heiti SC";
    case 5: return "Heiti TC";
    default: return "Times New Roman";
    }
}

std::string japaneseFallbackFirst(const std::string& lastName)
{
    const bool mincho = lastName.find("\x96\xbe\x92\xa9") != std::string::npos || lastName.find("明朝") != std::string::npos
        || lastName.find("Mincho") != std::string::npos;
    return mincho ? "ヒラギノ明朝 Pro W3" : "Osaka−等幅";
}

} // namespace coreplayer::text
