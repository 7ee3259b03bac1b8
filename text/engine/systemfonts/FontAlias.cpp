/*
 * Resolves a family name with bold and italic flags to a PostScript name through one constant
 * table. mapFontAlias does the search on C strings and returns a pointer into the table on a hit,
 * or the caller's own pointer otherwise. aliasFontName wraps it for 16-bit names: it narrows the
 * name into a stack buffer, searches, and widens the result into the caller's buffer. It tells a
 * hit from a miss by that pointer identity, so the two functions must change together.
 */
#include "text/engine/systemfonts/FontAlias.h"

#include <cstring>

namespace platformfonts {

namespace {

// The binary search depends on strcmp order: "Heiti TC" precedes "Helvetica" because i sorts below
// l, and "Arial" precedes the longer names it begins. A row out of place makes lookups miss.
constexpr FontAlias kAliases[] = {
    {"American Typewriter", {"AmericanTypewriter", "AmericanTypewriter-Bold", "", ""}},
    {"Arial", {"ArialMT", "Arial-BoldMT", "Arial-ItalicMT", "Arial-BoldItalicMT"}},
    {"Arial Hebrew", {"ArialHebrew", "ArialHebrew-Bold", "", ""}},
    {"Arial Rounded MT Bold", {"ArialRoundedMTBold", "", "", ""}},
    {"Arial Unicode MS", {"ArialUnicodeMS", "", "", ""}},
    {"Courier", {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}},
    {"Courier New", {"CourierNewPSMT", "CourierNewPS-BoldMT", "CourierNewPS-ItalicMT", "CourierNewPS-BoldItalicMT"}},
    {"DB LCD Temp", {"DBLCDTempBlack", "", "", ""}},
    {"Geeza Pro", {"GeezaPro", "GeezaPro-Bold", "", ""}},
    {"Georgia", {"Georgia", "Georgia-Bold", "Georgia-Italic", "Georgia-BoldItalic"}},
    {"Heiti J", {"STHeitiJ-Light", "STHeitiJ-Medium", "", ""}},
    {"Heiti K", {"STHeitiK-Light", "STHeitiK-Medium", "", ""}},
    {"Heiti SC", {"STHeitiSC-Light", "STHeitiSC-Medium", "", ""}},
    {"Heiti TC", {"STHeitiTC-Light", "STHeitiTC-Medium", "", ""}},
    {"Helvetica", {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
    {"Helvetica Neue", {"HelveticaNeue", "HelveticaNeue-Bold", "", ""}},
    {"Hiragino Kaku Gothic ProN", {"HiraKakuProN-W3", "HiraKakuProN-W6", "", ""}},
    {"Marker Felt", {"MarkerFelt-Thin", "MarkerFelt-Wide", "", ""}},
    {"SFUIText", {".SFUIText-Regular", ".SFUIText-Bold", ".SFUIText-Italic", ".SFUIText-BoldItalic"}},
    {"Thonburi", {"Thonburi", "Thonburi-Bold", "", ""}},
    {"Times New Roman",
     {"TimesNewRomanPSMT", "TimesNewRomanPS-BoldMT", "TimesNewRomanPS-ItalicMT", "TimesNewRomanPS-BoldItalicMT"}},
    {"Trebuchet MS", {"TrebuchetMS", "TrebuchetMS-Bold", "TrebuchetMS-Italic", "Trebuchet-BoldItalic"}},
    {"Verdana", {"Verdana", "Verdana-Bold", "Verdana-Italic", "Verdana-BoldItalic"}},
};
constexpr size_t kAliasCount = sizeof(kAliases) / sizeof(kAliases[0]);
static_assert(kAliasCount == 23);

} // namespace

const FontAlias* fontAliases(size_t* count)
{
    *count = kAliasCount;
    return kAliases;
}

const char* mapFontAlias(const char* family, bool bold, bool italic)
{
    if (!family)
        return family;
    size_t low = 0, high = kAliasCount;
    while (low < high) {
        size_t mid = (low + high) / 2;
        int order = std::strcmp(kAliases[mid].family, family);
        if (order == 0) {
            // Bold adds 1 and italic 2, so bold italic reads cell 3. "Helvetica Neue" with italic
            // alone reads the empty cell 2 and falls back to the family; no nearer style is tried.
            const char* style = kAliases[mid].styles[(bold ? 1 : 0) + (italic ? 2 : 0)];
            return *style ? style : family;
        }
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return family;
}

uint32_t aliasFontName(const char16_t* units, uint32_t length, bool bold, bool italic, char16_t* buffer)
{
    if (!units || length == 0 || length >= kAliasBufferUnits)
        return 0;
    char family[kAliasBufferUnits];
    for (uint32_t i = 0; i < length; ++i) {
        // A zero unit would end the C string early, so "Arial" followed by zero and more units
        // would wrongly match the Arial row.
        if (units[i] == 0 || units[i] >= 128)
            return 0;
        family[i] = char(units[i]);
    }
    family[length] = 0;
    const char* mapped = mapFontAlias(family, bold, italic);
    if (mapped == family)
        return 0;
    // Every PostScript name of the table is shorter than the buffer.
    uint32_t n = 0;
    while (mapped[n] && n + 1 < kAliasBufferUnits) {
        buffer[n] = char16_t(mapped[n]);
        ++n;
    }
    // No terminator is written; the returned length is the only end mark, 12 for "Arial" in bold.
    return n;
}

} // namespace platformfonts
