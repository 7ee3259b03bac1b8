#pragma once
// How a text node's glyphs are anti-aliased: its glyph settings (read from
// the movie's CSMTextSettings data and changed by script), the
// anti-aliasing tables of rows by font size and colour type with their
// lookup, bracketing and interpolation, the built-in tables, and the
// movie-wide rendering settings (the anti-alias override, maxLevel and the
// movie's own tables).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::text {

struct GlyphSettings;

struct CSMRow {
    float fontSize = 0;   // pixels
    int32_t colorType = 0;   // 0 dark text, 1 light text
    float insideCutoff = 0;
    float outsideCutoff = 0;
    float fifth = 1.0f;
    // Per glyph: the cutoffs after interpolation, sharpness and thickness.
    float adjustedInside = 0;
    float adjustedOutside = 0;

    // The row for 'size' between 'lower' and 'upper' (either may be null,
    // not both) with the settings' sharpness and thickness applied.
    static CSMRow interpolate(const GlyphSettings& settings, float size, const CSMRow* lower, const CSMRow* upper);
};

struct CSMTable {
    enum class Style : int32_t { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

    std::string fontName;
    Style style = Style::Regular;
    std::vector<CSMRow> rows;

    // Among the rows of 'colorType': the largest size not above 'size' (a
    // later equal size wins) and the smallest above it (an earlier one wins).
    void bracketRows(float size, int32_t colorType, const CSMRow*& lower, const CSMRow*& upper) const;
};

class CSMTableList {
public:
    // The table of (name, style); else, for a style other than regular, the
    // last bold-italic table of the name; else null.
    const CSMTable* find(const std::string& name, CSMTable::Style style) const;
    // The table of exactly (name, style), emptied, or a new one appended.
    CSMTable& emptyTable(const std::string& name, CSMTable::Style style);
    size_t size() const { return m_tables.size(); }
    const CSMTable& at(size_t i) const { return *m_tables[i]; }

private:
    std::vector<std::unique_ptr<CSMTable>> m_tables;
};

// The shared list: the 49 built-in entries, sizes made pixels.
const CSMTableList& builtInCSMTables();

// The rows a glyph of 'size' pixels and 'colorType' uses from 'table': its
// own, else those of the shared table of the same name and style (only
// those when the movie overrides the anti-aliasing); none found, the other
// colour type; still none, the default row as the lower one.
void selectCSMRows(const CSMTable& table, bool movieOverrides, float size, int32_t colorType, const CSMRow*& lower,
    const CSMRow*& upper);

// The table an embedded font's glyphs use: a DefineFont4 font the shared
// "Arial" regular table alone; others by name and style (bold italic 3,
// italic 2, bold 1) in the movie's list, then the shared one, then both
// again in the regular style; else the shared table the font's hint names
// (2 "Arial Black", 1 "Arial", 0 "Courier New", any other "default").
const CSMTable* findCSMTableForFont(const CSMTableList* movieTables, bool font4, const std::string& name, bool bold,
    bool italic, int32_t csmHint);

// The colour type of a text colour: light when 30 r + 59 g + 11 b > 20000.
int32_t colorTypeOf(uint32_t rgb);

struct GlyphSettings {
    enum AntiAlias : int32_t { kNormal = 0, kAdvanced = 1, kAdvancedFrom8 = 3 };
    enum GridFit : int32_t { kGridNone = 0, kGridPixel = 1, kGridSubpixel = 2, kGridContextDefault = 7 };
    static constexpr float kMaxThickness = 200, kMaxSharpness = 400;
    static constexpr int32_t kNoOverride = 999;

    int32_t antiAliasType = kNormal;
    int32_t gridFitType = kGridContextDefault;
    float thickness = 0;
    float sharpness = 0;
    int32_t fontId = 0;
    bool absoluteCutoffs = false;

    // From CSMTextSettings data: a flags byte (anti-alias type in bits 7-6,
    // grid fit in bits 5-3), then thickness and sharpness as little-endian
    // floats; what the data does not hold reads as 0. No data: normal, grid
    // fit from the context.
    static GlyphSettings create(const uint8_t* data, size_t length, int32_t fontId);
    // The movie's override when it has one, else the stored type, 3 giving
    // advanced from movie version 8.
    int32_t effectiveAntiAliasType(int32_t movieOverride, int32_t movieVersion) const;
    // The stored type; the context default (always pixel) for 7.
    int32_t effectiveGridFitType() const;
    // The script setters' clamps; NaN is kept as given.
    void setThickness(double value);
    void setSharpness(double value);
};

// The rendering settings of one movie.
struct RenderingSettings {
    int32_t antiAliasOverride = GlyphSettings::kNoOverride;
    int32_t maxLevel = 4;
    CSMTableList tables;

    // Stores 3, 4 or 7 when it differs; true when it stored.
    bool setMaxLevel(int32_t value);
    // "on" 1, "default" 999, anything else 0.
    void setAntiAliasOverride(const std::string& value);
    // "default", "on" or "off".
    const char* antiAliasOverrideName() const;
    // A table of rows for (name, style) and one colour type, replacing the
    // one installed before.
    void setTable(const std::string& name, CSMTable::Style style, int32_t colorType, const std::vector<CSMRow>& rows);
};

// Style 1 bold, 2 italic, 3 boldItalic, else regular.
CSMTable::Style fontStyleOf(const std::u16string& name);

} // namespace coreplayer::text
