/*
 * Finds font files through fontconfig, opens them with FreeType and keeps the faces in two
 * most-recently-used lists, one for faces asked for by name and one for faces chosen by a missing
 * character. A request becomes a fontconfig pattern, the pattern's match gives a file and face
 * index, and open makes the font from those. The preferred language, read from the environment or
 * set by a caller, steers only the choice by character. The fontconfig state, the family list and
 * the language are shared by the whole process.
 */
#include "text/classic/fonts/DeviceFonts.h"

#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace coreplayer::text {

namespace {

constexpr size_t kFallbackEntries = 8;

// fontconfig's configuration, loaded once for the process (fontconfig's
// own state is per process).
FcConfig* fontConfig()
{
    // A failed load is kept as null and not tried again, so callers test for it.
    static FcConfig* config = FcInitLoadConfigAndFonts();
    return config;
}

// The CJK face a language prefers for characters a font lacks.
const char* cjkFamilyFor(const std::string& language)
{
    auto starts = [&](const char* prefix) { return language.rfind(prefix, 0) == 0; };
    // Has to come before the plain "zh" test, which would match these tags too and give the
    // simplified face.
    if (starts("zh-TW") || starts("zh-HK") || starts("zh-MO") || starts("zh-Hant"))
        return "Noto Sans CJK TC";
    if (starts("zh"))
        return "Noto Sans CJK SC";
    if (starts("ko"))
        return "Noto Sans CJK KR";
    if (starts("ja"))
        return "Noto Sans CJK JP";
    // For other languages the request names no family, and fontconfig chooses by language and
    // character alone.
    return nullptr;
}

bool validUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: E6 >> 4 is 14, so three bytes. A continuation byte in
        // lead position gives 0 and is refused.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// The caller owns the pattern and has to destroy it.
FcPattern* requestPattern(int32_t pixelSize, uint32_t style)
{
    FcPattern* p = FcPatternCreate();
    FcPatternAddInteger(p, FC_WEIGHT, (style & DeviceFont::kBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, (style & DeviceFont::kItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(p, FC_PIXEL_SIZE, double(pixelSize));
    return p;
}

// The path belongs to the pattern, so it is copied out before the caller destroys that. A pattern
// without a face index means face 0; on false the outputs are untouched.
bool fileOf(FcPattern* match, std::string& file, int32_t& index)
{
    FcChar8* path = nullptr;
    int face = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch || !path)
        return false;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &face) != FcResultMatch)
        face = 0;
    file = reinterpret_cast<const char*>(path);
    index = face;
    return true;
}

}

DeviceFont::DeviceFont(std::shared_ptr<FT_LibraryRec_> library, FT_FaceRec_* face, std::string requested, int32_t pixelSize,
    uint32_t style, std::string file, int32_t index)
    : m_library(std::move(library)), m_face(face), m_requested(std::move(requested)), m_pixelSize(pixelSize), m_style(style), m_file(std::move(file)), m_index(index)
{
}

// The body runs before the members are destroyed, so the library this font shares is still there
// when its face is closed.
DeviceFont::~DeviceFont() { FT_Done_Face(m_face); }

std::string DeviceFont::familyName() const { return m_face->family_name ? m_face->family_name : ""; }
std::string DeviceFont::styleName() const { return m_face->style_name ? m_face->style_name : ""; }
// A bitmap-only face can report 0 units; 1000 keeps the divisions in ascender and descender
// defined.
int32_t DeviceFont::unitsPerEm() const { return m_face->units_per_EM ? m_face->units_per_EM : 1000; }
// 800 units of 1000 at 20 pixels give 16.
double DeviceFont::ascender() const { return double(m_face->ascender) * m_pixelSize / unitsPerEm(); }
double DeviceFont::descender() const { return double(m_face->descender) * m_pixelSize / unitsPerEm(); }
uint32_t DeviceFont::glyphOf(uint32_t codePoint) const { return FT_Get_Char_Index(m_face, codePoint); }

int32_t DeviceFont::advanceOf(uint32_t glyph) const
{
    // Unscaled, so the advance is in font units and does not depend on the pixel size; a failure
    // counts as 0.
    FT_Fixed advance = 0;
    if (FT_Get_Advance(m_face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
        return 0;
    return int32_t(advance);
}

DeviceFontCache::DeviceFontCache()
{
    FT_Library library = nullptr;
    // If FreeType does not start, m_library stays null and open answers null for every file.
    if (FT_Init_FreeType(&library) == 0)
        m_library = std::shared_ptr<FT_LibraryRec_>(library, [](FT_Library l) { FT_Done_FreeType(l); });
}

DeviceFontCache::~DeviceFontCache() = default;

std::shared_ptr<DeviceFont> DeviceFontCache::open(const std::string& file, int32_t index, const std::string& requested,
    int32_t pixelSize, uint32_t style)
{
    FT_Face face = nullptr;
    if (!m_library || FT_New_Face(m_library.get(), file.c_str(), index, &face) != 0)
        return nullptr;
    // Only FreeType's size is clamped. The font keeps the size asked for, which the cache lookups
    // compare and the metrics scale by.
    const int32_t faceSize = std::clamp(pixelSize, 1, DeviceFont::kMaxFaceSize);
    // A scalable face is kept even if the size is refused; a bitmap face without that size is of
    // no use. No DeviceFont owns the face yet, so it is closed here.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(faceSize)) != 0 && !FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    return std::make_shared<DeviceFont>(m_library, face, requested, pixelSize, style, file, index);
}

// Makes a new font on each call and caches nothing. Fontconfig answers with the closest face,
// which may be of another family, so the font carries the requested name beside the face's own.
std::shared_ptr<DeviceFont> DeviceFontCache::createDeviceFont(const std::string& name, int32_t pixelSize, uint32_t style)
{
    FcConfig* config = fontConfig();
    if (!config || !validUtf8(name))
        return nullptr;
    FcPattern* pattern = requestPattern(pixelSize, style);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // A name is matched as a Latin font is (the locale's language would pull
    // unknown names to a CJK face).
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("en"));
    // FcFontMatch expects a pattern that has been through both substitutions; the first also
    // applies the configuration's aliases.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    std::shared_ptr<DeviceFont> font;
    std::string file;
    int32_t index = 0;
    if (match && fileOf(match, file, index))
        font = open(file, index, name, pixelSize, style);
    if (match)
        FcPatternDestroy(match);
    return font;
}

std::shared_ptr<DeviceFont> DeviceFontCache::font(const std::string& name, int32_t pixelSize, uint32_t style)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->requestedName() == name && (*it)->pixelSize() == pixelSize && (*it)->style() == style) {
            // Splicing moves the entry without copying it. Hits go to the front, so the back is
            // the least recently used.
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front();
        }
    }
    std::shared_ptr<DeviceFont> made = createDeviceFont(name, pixelSize, style);
    // Failures are not remembered; the next request for the name searches again.
    if (!made)
        return nullptr;
    // A dropped font lives on for as long as someone else holds its pointer.
    if (m_entries.size() == kEntries)
        m_entries.pop_back();
    m_entries.push_front(made);
    return made;
}

std::shared_ptr<DeviceFont> DeviceFontCache::fallbackFor(uint32_t codePoint, int32_t pixelSize, uint32_t style)
{
    for (auto it = m_fallbacks.begin(); it != m_fallbacks.end(); ++it) {
        // Entries are faces, not characters: one face serves all the characters it has at this
        // size and style.
        if ((*it)->pixelSize() == pixelSize && (*it)->style() == style && (*it)->glyphOf(codePoint)) {
            m_fallbacks.splice(m_fallbacks.begin(), m_fallbacks, it);
            return m_fallbacks.front();
        }
    }
    FcConfig* config = fontConfig();
    if (!config)
        return nullptr;
    FcPattern* pattern = requestPattern(pixelSize, style);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(preferredLanguage().c_str()));
    if (const char* family = cjkFamilyFor(preferredLanguage()))
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // The pattern holds its own reference to the set, so this one is released separately below.
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, codePoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Untrimmed, so faces that add no new characters stay in the list as further candidates if an
    // earlier one does not open.
    FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    std::shared_ptr<DeviceFont> found;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
        FcCharSet* has = nullptr;
        // The set belongs to the sorted font and is not freed here.
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, codePoint))
            continue;
        std::string file;
        int32_t index = 0;
        if (fileOf(sorted->fonts[i], file, index))
            found = open(file, index, std::string(), pixelSize, style);
        // Fontconfig's character set is checked against the face's own character map; a face
        // without the glyph is dropped and the search goes on.
        if (found && !found->glyphOf(codePoint))
            found.reset();
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    if (found) {
        if (m_fallbacks.size() == kFallbackEntries)
            m_fallbacks.pop_back();
        m_fallbacks.push_front(found);
    }
    return found;
}

const std::vector<std::string>& deviceFontFamilies()
{
    // Built on the first call, so fonts installed later do not appear in it.
    static const std::vector<std::string> families = [] {
        std::vector<std::string> out;
        FcConfig* config = fontConfig();
        FcPattern* all = FcPatternCreate();
        FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = config ? FcFontList(config, all, wanted) : nullptr;
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            // A face may name its family in several languages: the first is its own.
            FcChar8* family = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family)
                continue;
            const std::string name = reinterpret_cast<const char*>(family);
            // Regular and bold faces share a family name, which is listed once; names that begin
            // with a dot are left out.
            if (name.empty() || name[0] == '.' || std::find(out.begin(), out.end(), name) != out.end())
                continue;
            out.push_back(name);
        }
        if (fonts)
            FcFontSetDestroy(fonts);
        FcObjectSetDestroy(wanted);
        FcPatternDestroy(all);
        return out;
    }();
    return families;
}

void enumerateDeviceFonts(LegacyObject* array)
{
    // Fetched before the null test, so a call without an array still builds the list.
    const std::vector<std::string>& families = deviceFontFamilies();
    if (!array)
        return;
    const double had = legacy::atomToNumberCoerced(array->getMember("length"));
    // The names are added after what the array holds: a length of 3 puts the first at "3". A
    // negative, NaN or too large length starts at 0.
    auto length = had >= 0 && had < 4294967295.0 ? size_t(had) : size_t(0);
    for (const std::string& family : families)
        array->setStringMemberByName(std::to_string(length++), family);
    array->setNumberMemberByName("length", double(length));
}

bool deviceFontExists(const std::string& name)
{
    static DeviceFontCache fonts;
    // Goes round the cache's list, so the face opened for the test is closed again at once.
    return fonts.createDeviceFont(name, 12, 0) != nullptr;
}

// Turns a locale into a language tag, or an empty string if it names none: "de_DE.UTF-8:en" gives
// "de-DE", as only the first entry of a colon list is read.
std::string languageTagOf(const std::string& locale)
{
    std::string first = locale.substr(0, locale.find(':'));
    first = first.substr(0, first.find_first_of(".@"));
    if (first.empty() || first == "C" || first == "POSIX")
        return std::string();
    for (char& c : first)
        if (c == '_')
            c = '-';
    // A language of two or three letters, then subtags of letters and digits.
    size_t letters = 0;
    while (letters < first.size() && std::isalpha(static_cast<unsigned char>(first[letters])))
        ++letters;
    if (letters < 2 || letters > 3 || (letters < first.size() && first[letters] != '-'))
        return std::string();
    // run counts the length of the current subtag: more than 8 characters, an empty subtag or a
    // hyphen at the end refuses the whole tag.
    for (size_t i = letters, run = 0; i < first.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(first[i]);
        if (c == '-') {
            if (i + 1 == first.size() || first[i + 1] == '-')
                return std::string();
            run = 0;
        } else if (!std::isalnum(c) || ++run > 8) {
            return std::string();
        }
    }
    // Script subtags name the region whose fallback faces they mean.
    if (first.rfind("zh-Hans", 0) == 0)
        return "zh-CN";
    // The rest of the tag goes too: "zh-Hant-HK" also becomes "zh-TW".
    if (first.rfind("zh-Hant", 0) == 0)
        return "zh-TW";
    return first;
}

namespace {

std::string& languageSlot()
{
    static std::string language = [] {
        // The first variable with a usable tag wins; one set to "C" is passed over, not taken as
        // an answer.
        for (const char* variable : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" }) {
            const char* value = std::getenv(variable);
            if (!value)
                continue;
            const std::string tag = languageTagOf(value);
            if (!tag.empty())
                return tag;
        }
        return std::string("en");
    }();
    return language;
}

}

// Refers to the live value, so a reference kept by a caller changes with setPreferredLanguage.
const std::string& preferredLanguage() { return languageSlot(); }

bool setPreferredLanguage(const std::string& value)
{
    const std::string tag = languageTagOf(value);
    // A value that is no language tag leaves the current language in place.
    if (tag.empty())
        return false;
    languageSlot() = tag;
    return true;
}

} // namespace coreplayer::text
