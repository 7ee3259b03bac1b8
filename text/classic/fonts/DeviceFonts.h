#pragma once
// Device fonts over fontconfig and FreeType. fontconfig plays the platform's
// font object: a family name with bold and italic always gives a face (its
// best match, so any name yields a font); FreeType opens that face at a
// pixel size and gives unhinted advances and unrounded metrics (font units
// × size / em). A player keeps the last four fonts made (by name, size and
// style) in its DeviceFontCache; faces for characters a font lacks come
// from fontconfig's fallback by the character and the preferred language.
//
// fontconfig reads the file FONTCONFIG_FILE names when set (tests and
// runners name the project's own), else the system's.

#include "player/core/legacy/LegacyObjectFwd.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace coreplayer::text {

class DeviceFont {
public:
    static constexpr uint32_t kBold = 0x2, kItalic = 0x1;

    // The font keeps the FreeType library its face came from: a field's font
    // may outlive the player's cache.
    DeviceFont(std::shared_ptr<FT_LibraryRec_> library, FT_FaceRec_* face, std::string requested, int32_t pixelSize,
        uint32_t style, std::string file = {}, int32_t index = 0);
    ~DeviceFont();
    DeviceFont(const DeviceFont&) = delete;
    DeviceFont& operator=(const DeviceFont&) = delete;

    FT_FaceRec_* face() const { return m_face; }
    const std::string& requestedName() const { return m_requested; }
    uint32_t style() const { return m_style; }
    int32_t pixelSize() const { return m_pixelSize; }
    // The face is set to at most kMaxFaceSize pixels; outlines are scaled by
    // this up to the font's size.
    static constexpr int32_t kMaxFaceSize = 2048;
    double outlineScale() const { return m_pixelSize > kMaxFaceSize ? double(m_pixelSize) / kMaxFaceSize : 1.0; }
    // The font file and the face's index in it.
    const std::string& file() const { return m_file; }
    int32_t faceIndex() const { return m_index; }
    std::string familyName() const;
    std::string styleName() const;
    int32_t unitsPerEm() const;
    // Pixels, unrounded; the descender negative.
    double ascender() const;
    double descender() const;
    // 0 when the face has no glyph for the code point.
    uint32_t glyphOf(uint32_t codePoint) const;
    // The unhinted advance in font units.
    int32_t advanceOf(uint32_t glyph) const;

private:
    std::shared_ptr<FT_LibraryRec_> m_library;
    FT_FaceRec_* m_face;
    std::string m_requested;
    int32_t m_pixelSize;
    uint32_t m_style;
    std::string m_file;
    int32_t m_index;
};

class DeviceFontCache {
public:
    static constexpr size_t kEntries = 4;

    DeviceFontCache();
    ~DeviceFontCache();
    DeviceFontCache(const DeviceFontCache&) = delete;
    DeviceFontCache& operator=(const DeviceFontCache&) = delete;

    // A font for the name (not valid UTF-8: none) at a size and style; the
    // cached one when the same name, size and style were asked lately.
    std::shared_ptr<DeviceFont> font(const std::string& name, int32_t pixelSize, uint32_t style);
    // A face of the same size and style that has the character, for the
    // preferred language; null when none has it.
    std::shared_ptr<DeviceFont> fallbackFor(uint32_t codePoint, int32_t pixelSize, uint32_t style);
    // Made without the cache (what font() makes on a miss).
    std::shared_ptr<DeviceFont> createDeviceFont(const std::string& name, int32_t pixelSize, uint32_t style);
    size_t size() const { return m_entries.size(); }

private:
    std::shared_ptr<DeviceFont> open(const std::string& file, int32_t index, const std::string& requested, int32_t pixelSize,
        uint32_t style);

    std::shared_ptr<FT_LibraryRec_> m_library;
    std::list<std::shared_ptr<DeviceFont>> m_entries;   // most recent first
    std::list<std::shared_ptr<DeviceFont>> m_fallbacks;
};

// The family names of the device's fonts, each once, in fontconfig's
// order, without those that begin with "." (listed once per process).
const std::vector<std::string>& deviceFontFamilies();
// Appends the family names to a legacy-engine array (elements "0", "1", …
// and its "length"); with no array, only lists the families.
void enumerateDeviceFonts(LegacyObject* array);
// A font can be made for the name at 12 pixels: true for every name that
// is valid UTF-8, since fontconfig's best match always gives a face.
bool deviceFontExists(const std::string& name);

// The user's first preferred language as a tag ("zh-CN"): LANGUAGE,
// LC_ALL, LC_MESSAGES, then LANG, read once per process; "en" without any.
const std::string& preferredLanguage();
// Sets the preferred language for the rest of the process from a tag or a
// locale value ("zh_TW", "ja-JP", "ko_KR.UTF-8"); false, with nothing
// changed, for a value that is neither.
bool setPreferredLanguage(const std::string& value);
// The tag of a locale value ("zh_CN.UTF-8" → "zh-CN", "fr:de" → "fr",
// "zh-Hant" → "zh-TW"); empty for "C", "POSIX" and what is no language tag.
std::string languageTagOf(const std::string& locale);

} // namespace coreplayer::text
