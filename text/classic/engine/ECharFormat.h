#pragma once
// One character format of a text field: face, link target and address,
// image markup, style flags, colour, size and letter spacing, with the
// font metrics cached for it. Equal formats share one entry of the field's
// table; the metrics-valid bit never takes part in equality.

#include "text/classic/engine/EFont.h"

#include <cstdint>
#include <memory>
#include <string>

namespace coreplayer::text {

class EDevice;

class ECharFormat {
public:
    static constexpr uint32_t kBold = 0x1, kItalic = 0x2, kUnderline = 0x8, kJapaneseFont = 0x40, kKerning = 0x100,
                              kMetricsValid = 0x4000;
    static constexpr size_t kTargetBytes = 33;
    static constexpr size_t kMaxTargetLength = 31;
    static constexpr size_t kMaxShortUrl = 128;
    static constexpr int32_t kStale = -1;

    ECharFormat();
    ECharFormat(const ECharFormat& other);
    ECharFormat& operator=(const ECharFormat& other);
    ~ECharFormat() = default;

    void copyFrom(const ECharFormat& other);
    void invalidateMetrics();
    void setUrl(const std::string& url, bool keepLong);
    void setTarget(const std::string& target);
    void setFace(const std::string& name, int32_t version);
    void setDefaults(const std::string& face, int32_t size, uint32_t flags, uint32_t colour, int32_t version);
    // Face, target (ignoring ASCII case), url, image markup, size, flags
    // without the metrics bit, colour and letter spacing.
    static bool equals(const ECharFormat& a, const ECharFormat& b);
    // The same without target, url and image markup.
    static bool equalsForGlyphs(const ECharFormat& a, const ECharFormat& b);
    // Selects the format into the device and caches its metrics, once.
    void ensureMetrics(EDevice& device, int32_t version);

    EFont& font() { return *m_font; }
    const EFont& font() const { return *m_font; }
    const char* target() const { return m_target; }

    std::string url;
    std::string imageMarkup;
    uint32_t flags = 0;
    uint32_t color = 0xff000000;
    int32_t size = -1;           // minus the height in twips
    int32_t letterSpacing = 0;   // twips
    int32_t ascent = kStale;
    int32_t descent = kStale;
    int32_t tabUnit = kStale;

private:
    void setTargetBytes(const char* text);

    std::unique_ptr<EFont> m_font;
    char m_target[kTargetBytes] = {};
};

} // namespace coreplayer::text
