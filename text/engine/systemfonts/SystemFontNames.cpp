/*
 * Maps a requested font name to an installed font's PostScript name through one constant table
 * searched by bisection. One function hands out the whole array with its row count; the other
 * looks up a single name and gives it back unchanged when no row matches. The search works only
 * while the rows stay in strcmp order, so a new row has to go in its sorted place. Nothing here
 * allocates or changes state, so calls need no order and no lock.
 */
#include "text/engine/systemfonts/SystemFontNames.h"

#include <cstring>

namespace platformfonts {

namespace {

// One row per name; the package is the Debian package of the installed font.
constexpr SystemFontName kNames[] = {
    {".SFUIText-Bold", "DejaVuSans-Bold", "fonts-dejavu-core"},
    {".SFUIText-BoldItalic", "DejaVuSans-BoldOblique", "fonts-dejavu-core"},
    {".SFUIText-Italic", "DejaVuSans-Oblique", "fonts-dejavu-core"},
    {".SFUIText-Regular", "DejaVuSans", "fonts-dejavu-core"},
    {"AmericanTypewriter", "DejaVuSansMono", "fonts-dejavu-core"},
    {"AmericanTypewriter-Bold", "DejaVuSansMono-Bold", "fonts-dejavu-core"},
    {"AppleGothic", "NotoSansCJKkr-Regular", "fonts-noto-cjk"},
    {"Arial-BoldItalicMT", "LiberationSans-BoldItalic", "fonts-liberation2"},
    {"Arial-BoldMT", "LiberationSans-Bold", "fonts-liberation2"},
    {"Arial-ItalicMT", "LiberationSans-Italic", "fonts-liberation2"},
    {"ArialHebrew", "NotoSansHebrew-Regular", "fonts-noto-core"},
    {"ArialHebrew-Bold", "NotoSansHebrew-Bold", "fonts-noto-core"},
    {"ArialMT", "LiberationSans", "fonts-liberation2"},
    {"ArialRoundedMTBold", "LiberationSans-Bold", "fonts-liberation2"},
    {"ArialUnicodeMS", "DejaVuSans", "fonts-dejavu-core"},
    {"Courier", "LiberationMono", "fonts-liberation2"},
    {"Courier-Bold", "LiberationMono-Bold", "fonts-liberation2"},
    {"Courier-BoldOblique", "LiberationMono-BoldItalic", "fonts-liberation2"},
    {"Courier-Oblique", "LiberationMono-Italic", "fonts-liberation2"},
    {"CourierNewPS-BoldItalicMT", "LiberationMono-BoldItalic", "fonts-liberation2"},
    {"CourierNewPS-BoldMT", "LiberationMono-Bold", "fonts-liberation2"},
    {"CourierNewPS-ItalicMT", "LiberationMono-Italic", "fonts-liberation2"},
    {"CourierNewPSMT", "LiberationMono", "fonts-liberation2"},
    {"DBLCDTempBlack", "DejaVuSansMono-Bold", "fonts-dejavu-core"},
    {"GeezaPro", "NotoSansArabic-Regular", "fonts-noto-core"},
    {"GeezaPro-Bold", "NotoSansArabic-Bold", "fonts-noto-core"},
    {"Georgia", "DejaVuSerif", "fonts-dejavu-core"},
    {"Georgia-Bold", "DejaVuSerif-Bold", "fonts-dejavu-core"},
    {"Georgia-BoldItalic", "DejaVuSerif-BoldItalic", "fonts-dejavu-core"},
    {"Georgia-Italic", "DejaVuSerif-Italic", "fonts-dejavu-core"},
    {"Helvetica", "LiberationSans", "fonts-liberation2"},
    {"Helvetica-Bold", "LiberationSans-Bold", "fonts-liberation2"},
    {"Helvetica-BoldOblique", "LiberationSans-BoldItalic", "fonts-liberation2"},
    {"Helvetica-Oblique", "LiberationSans-Italic", "fonts-liberation2"},
    {"HelveticaNeue", "LiberationSans", "fonts-liberation2"},
    {"HelveticaNeue-Bold", "LiberationSans-Bold", "fonts-liberation2"},
    {"HiraKakuProN-W3", "NotoSansCJKjp-Regular", "fonts-noto-cjk"},
    {"HiraKakuProN-W6", "NotoSansCJKjp-Bold", "fonts-noto-cjk"},
    {"MarkerFelt-Thin", "DejaVuSans", "fonts-dejavu-core"},
    {"MarkerFelt-Wide", "DejaVuSans-Bold", "fonts-dejavu-core"},
    {"STHeitiJ-Light", "NotoSansCJKjp-Regular", "fonts-noto-cjk"},
    {"STHeitiJ-Medium", "NotoSansCJKjp-Bold", "fonts-noto-cjk"},
    {"STHeitiK-Light", "NotoSansCJKkr-Regular", "fonts-noto-cjk"},
    {"STHeitiK-Medium", "NotoSansCJKkr-Bold", "fonts-noto-cjk"},
    {"STHeitiSC-Light", "NotoSansCJKsc-Regular", "fonts-noto-cjk"},
    {"STHeitiSC-Medium", "NotoSansCJKsc-Bold", "fonts-noto-cjk"},
    {"STHeitiTC-Light", "NotoSansCJKtc-Regular", "fonts-noto-cjk"},
    {"STHeitiTC-Medium", "NotoSansCJKtc-Bold", "fonts-noto-cjk"},
    {"Thonburi", "NotoSansThai-Regular", "fonts-noto-core"},
    {"Thonburi-Bold", "NotoSansThai-Bold", "fonts-noto-core"},
    {"TimesNewRomanPS-BoldItalicMT", "LiberationSerif-BoldItalic", "fonts-liberation2"},
    {"TimesNewRomanPS-BoldMT", "LiberationSerif-Bold", "fonts-liberation2"},
    {"TimesNewRomanPS-ItalicMT", "LiberationSerif-Italic", "fonts-liberation2"},
    {"TimesNewRomanPSMT", "LiberationSerif", "fonts-liberation2"},
    {"Trebuchet-BoldItalic", "DejaVuSans-BoldOblique", "fonts-dejavu-core"},
    {"TrebuchetMS", "DejaVuSans", "fonts-dejavu-core"},
    {"TrebuchetMS-Bold", "DejaVuSans-Bold", "fonts-dejavu-core"},
    {"TrebuchetMS-Italic", "DejaVuSans-Oblique", "fonts-dejavu-core"},
    {"Verdana", "DejaVuSans", "fonts-dejavu-core"},
    {"Verdana-Bold", "DejaVuSans-Bold", "fonts-dejavu-core"},
    {"Verdana-BoldItalic", "DejaVuSans-BoldOblique", "fonts-dejavu-core"},
    {"Verdana-Italic", "DejaVuSans-Oblique", "fonts-dejavu-core"},
};

} // namespace

// Hands out the table itself, not a copy, so the pointer stays good for the whole process and must
// not be freed. 'count' is written unchecked and must not be null.
const SystemFontName* systemFontNames(size_t* count)
{
    *count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// Bisects the half-open row range [low, high). The result is either a literal from the table or
// the caller's own pointer, which lives only as long as the argument does. 'name' must not be
// null, since strcmp reads it.
const char* installedFontName(const char* name)
{
    size_t low = 0, high = sizeof(kNames) / sizeof(kNames[0]);
    while (low < high) {
        // With 62 rows a lookup takes at most six probes: "Helvetica" tries rows 31, 15, 23, 27,
        // 29 and 30, and row 30 gives "LiberationSans".
        size_t mid = (low + high) / 2;
        // Byte order puts '-' before the letters, so "Courier-Oblique" sorts ahead of
        // "CourierNewPS-BoldItalicMT".
        int order = std::strcmp(kNames[mid].name, name);
        if (order == 0)
            return kNames[mid].postScript;
        // A row below 'name' is ruled out with everything before it; otherwise 'mid' becomes the
        // excluded end. The range shrinks either way, so the loop ends.
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    // "DejaVuSans" ends here: low and high meet at 24 without a match.
    return name;
}

} // namespace platformfonts
