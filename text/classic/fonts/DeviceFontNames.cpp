/*
 * Chooses last-resort font names by fixed rules; whether such a font is installed is not asked
 * here.
 */
#include "text/classic/fonts/DeviceFontNames.h"

#include "text/classic/fonts/FieldVersions.h"

#include <cstring>

namespace coreplayer::text {

namespace {

constexpr const char* kGothic = "Hiragino Kaku Gothic ProN";
constexpr const char* kMincho = "Heiti J";

}

std::string fallbackFontName(int32_t version, bool japaneseFont, int32_t language)
{
    // On this path the language number is not read.
    if (!versions::fallsBackByLanguage(version))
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
    // Matches anywhere in the name and by exact case: "Mincho" counts, "mincho" does not.
    const bool mincho = lastName.find("\x96\xbe\x92\xa9") != std::string::npos || lastName.find("明朝") != std::string::npos
        || lastName.find("Mincho") != std::string::npos;
    return mincho ? "ヒラギノ明朝 Pro W3" : "Osaka−等幅";
}

} // namespace coreplayer::text
