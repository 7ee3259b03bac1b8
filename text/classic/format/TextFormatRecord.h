#pragma once
// The character and paragraph formatting a TextFormat carries, in pixels:
// every property may be absent (its presence bit clear), and an absent one
// leaves the text's own value alone when the record is applied. The record
// moves formats into and out of a field: filled from a range of its text
// or from its insertion formats, applied to a range or to the insertion
// formats (the field's formats hold twips).

#include "text/classic/engine/TextDisplay.h"

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer::text {

class ECharFormat;
class EParaFormat;
class RichEdit;

// Script numbers to the record's integers: the nearest integer with ties
// to even, then clamped to the int range (NaN gives 0).
int32_t roundToInt32(double value);

struct TextFormatRecord {
    enum Present : uint32_t {
        kFont = 0x1,
        kSize = 0x2,
        kColor = 0x4,
        kBold = 0x8,
        kItalic = 0x10,
        kUnderline = 0x20,
        kUrl = 0x40,
        kTarget = 0x80,
        kAlign = 0x100,
        kLeftMargin = 0x200,
        kRightMargin = 0x400,
        kIndent = 0x800,
        kLeading = 0x1000,
        kBlockIndent = 0x2000,
        kTabStops = 0x4000,
        kBullet = 0x8000,
        kKerning = 0x20000,
        kLetterSpacing = 0x40000,
    };
    using Display = TextDisplay;
    static constexpr size_t kMaxFontLength = 64;

    // How the range and default forms write sizes: above 2536 twips a size
    // becomes 2540 unless larger sizes are allowed.
    struct ApplyRules {
        bool largeSizes = true;
    };

    std::vector<int32_t> tabStops;
    std::u16string font;
    int32_t size = 0;
    int32_t color = 0;
    std::u16string url;
    std::u16string target;
    uint8_t bold = 0, italic = 0, underline = 0;
    uint8_t align = 0;
    int32_t leftMargin = 0, rightMargin = 0, indent = 0, blockIndent = 0, leading = 0;
    uint8_t bullet = 0;
    uint32_t present = 0;
    Display display = Display::Block;
    uint8_t kerning = 0;
    double letterSpacing = 0;

    bool has(uint32_t bit) const { return present & bit; }
    void set(uint32_t bit, bool on) { present = on ? present | bit : present & ~bit; }
    // Every field zero, nothing present, display block.
    void init() { *this = TextFormatRecord(); }
    // Keeps at most 64 units, cut at the first control character, '"',
    // '<', '>', '\' or code 127.
    void setFont(const std::u16string& name);
    // Replaces the stops by a copy of 'count' values (none for a null
    // 'stops' or a count below 1) and marks them present either way. A
    // count of kMaxTabStops or more ends in the heap's too-large stop.
    void setTabStops(const int32_t* stops, int32_t count);
    static constexpr int32_t kMaxTabStops = 1 << 30;

    // The value every character (paragraph) of [begin, end) shares, for each
    // property; one that differs stays absent. The range is clamped to the
    // text; an empty range sets nothing.
    void fillFromRange(RichEdit& field, int32_t begin, int32_t end);
    // Every property but display from the insertion formats.
    void fillFromDefaults(RichEdit& field);
    // The present properties into the formats of [begin, end) (clamped),
    // then the lines from the one before the range are laid out again.
    void applyToRange(RichEdit& field, int32_t begin, int32_t end, ApplyRules rules) const;
    // The present properties into the insertion formats.
    void applyToDefaults(RichEdit& field, ApplyRules rules) const;
    void applyToCharFormat(ECharFormat& format, int32_t version, ApplyRules rules) const;
    void applyToParaFormat(EParaFormat& format) const;
    // Fills the character (paragraph) properties from one format.
    void readCharFormat(const ECharFormat& format, int32_t version);
    void readParaFormat(const EParaFormat& format);
};

} // namespace coreplayer::text
