/*
 * Translates generic font names to platform names through one fixed table, scanned from the top; a
 * name without an entry passes through.
 */
#include "base/text/fonts/GenericFontNames.h"

#include "base/text/strings/CStringUtils.h"

namespace base {

namespace {

constexpr const char* kGothic = "Hiragino Kaku Gothic ProN";
constexpr const char* kMincho = "Heiti J";

// Whole names are compared, so a Japanese alias needs a row for each encoding; the escapes keep
// the Shift-JIS bytes independent of the source file's encoding.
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

} // namespace

std::string mapGenericFontName(const std::string& name)
{
    for (const GenericName& g : kGenericNames)
        if (equalsNoCaseASCII(name, g.name))
            return g.font;
    return name;
}

std::string mapGenericFontNameForEngine(const std::string& name)
{
    // "_sans" is tested first because the shared table would answer Helvetica.
    return equalsNoCaseASCII(name, "_sans") ? std::string("Arial") : mapGenericFontName(name);
}

} // namespace base
