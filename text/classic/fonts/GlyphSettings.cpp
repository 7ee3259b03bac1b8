/*
 * Decides which anti-aliasing cutoffs a text node's glyphs get. findCSMTableForFont picks a table
 * by font name and style, selectCSMRows takes from it the rows around the glyph's size, and
 * CSMRow::interpolate blends them and applies the node's sharpness and thickness. A movie's own
 * tables come before the shared built-in ones, and each lookup ends in a default rather than a
 * failure, except that a missing table is returned as null. The row pointers handed out point into
 * the tables, so they hold only until those rows change.
 */
#include "text/classic/fonts/GlyphSettings.h"

#include "text/classic/fonts/FieldVersions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace coreplayer::text {

namespace {

// One row of the built-in data. Outside stands before inside here, the reverse of CSMRow, and a
// size that is not above 0 ends a row list.
struct BuiltInRow {
    float size;   // points
    int32_t colorType;
    float outside;
    float inside;
    float fifth;
};

// A font name and style with its rows; the entry with a null name ends the list.
struct BuiltInEntry {
    const BuiltInRow* rows;
    const char* name;
    int32_t style;
};

#include "text/classic/fonts/CSMBuiltInTables.inc"

// Turns the built-in sizes from points to pixels, so 12 points become 16.
constexpr float kPointsToPixels = 1.3333334f;
const CSMRow kDefaultRow { 16, 0, 0.5f, -0.56f, 1.0f, 0, 0 };

float readFloat(const uint8_t* data, size_t length, size_t at)
{
    // The bounds test is made for each byte, so a float cut short by the end of the data keeps the
    // bytes it has and takes zeros for the rest.
    uint8_t bytes[4] = {};
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = at + i < length ? data[at + i] : 0;
    const uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float clampKeepingNaN(double value, float limit)
{
    if (std::isnan(value))
        return float(value);
    return float(std::clamp(value, double(-limit), double(limit)));
}

}

CSMRow CSMRow::interpolate(const GlyphSettings& settings, float size, const CSMRow* lower, const CSMRow* upper)
{
    const CSMRow* base = lower ? lower : upper;
    CSMRow out = base ? *base : kDefaultRow;
    float inside = out.insideCutoff, outside = out.outsideCutoff;
    // Rows of equal size would divide by zero below; with those, or with one row alone, the base
    // row's cutoffs stand.
    if (lower && upper && upper->fontSize != lower->fontSize) {
        // For size 14 between rows of 12 and 16, t is 0.5 and each cutoff lies halfway between the
        // two rows.
        const float t = (size - lower->fontSize) / (upper->fontSize - lower->fontSize);
        inside = lower->insideCutoff + (upper->insideCutoff - lower->insideCutoff) * t;
        outside = lower->outsideCutoff + (upper->outsideCutoff - lower->outsideCutoff) * t;
    }
    // A NaN the field was given counts as 0 here (the field keeps it).
    const float sharpness = std::isnan(settings.sharpness) ? 0.0f : settings.sharpness;
    const float thickness = std::isnan(settings.thickness) ? 0.0f : settings.thickness;
    // These bounds equal the setters' limits (400 / 10000 and 200 / 10000). They matter for
    // settings read from movie data, which create stores without clamping.
    const float s = std::clamp(sharpness / 10000.0f, -0.04f, 0.04f);
    const float k = std::clamp(thickness / 10000.0f, -0.02f, 0.02f);
    // Sharpness moves the two cutoffs apart and thickness moves both down. At size 20 with
    // sharpness 100 and thickness 50, s is 0.01 and k 0.005, so the inside changes by -0.2 and the
    // outside by 0.
    const float in = (-0.5f * s - k) * size, out2 = (0.5f * s - k) * size;
    out.adjustedInside = settings.absoluteCutoffs ? in : inside + in;
    out.adjustedOutside = settings.absoluteCutoffs ? out2 : outside + out2;
    return out;
}

void CSMTable::bracketRows(float size, int32_t colorType, const CSMRow*& lower, const CSMRow*& upper) const
{
    // Both are cleared first, so a table without rows of this colour type leaves two nulls. The
    // rows need not be sorted, since the whole list is scanned.
    lower = upper = nullptr;
    for (const CSMRow& r : rows) {
        if (r.colorType != colorType)
            continue;
        if (r.fontSize <= size) {
            if (!lower || r.fontSize >= lower->fontSize)
                lower = &r;
        } else if (!upper || r.fontSize < upper->fontSize) {
            upper = &r;
        }
    }
}

const CSMTable* CSMTableList::find(const std::string& name, CSMTable::Style style) const
{
    // The bold-italic table is only remembered, because an exact match may still follow later in
    // the list.
    const CSMTable* remembered = nullptr;
    for (const auto& t : m_tables) {
        if (t->fontName != name)
            continue;
        if (t->style == style)
            return t.get();
        if (t->style == CSMTable::Style::BoldItalic && style != CSMTable::Style::Regular)
            remembered = t.get();
    }
    return remembered;
}

CSMTable& CSMTableList::emptyTable(const std::string& name, CSMTable::Style style)
{
    for (auto& t : m_tables)
        if (t->fontName == name && t->style == style) {
            // The table is emptied in place, so pointers to the table stay good while pointers to
            // its rows do not.
            t->rows.clear();
            return *t;
        }
    auto table = std::make_unique<CSMTable>();
    table->fontName = name;
    table->style = style;
    m_tables.push_back(std::move(table));
    return *m_tables.back();
}

const CSMTableList& builtInCSMTables()
{
    // Read-only data, built once.
    static const CSMTableList list = [] {
        CSMTableList l;
        for (const BuiltInEntry* e = kBuiltInEntries; e->name; ++e) {
            CSMTable& t = l.emptyTable(e->name, CSMTable::Style(e->style));
            // The fields are reordered by name here, as the data and CSMRow hold the cutoffs in
            // opposite orders.
            for (const BuiltInRow* r = e->rows; r->size > 0; ++r)
                t.rows.push_back({ r->size * kPointsToPixels, r->colorType, r->inside, r->outside, r->fifth, 0, 0 });
        }
        return l;
    }();
    return list;
}

void selectCSMRows(const CSMTable& table, bool movieOverrides, float size, int32_t colorType, const CSMRow*& lower,
    const CSMRow*& upper)
{
    // Name and style are compared directly instead of through find, which could answer with a
    // bold-italic table for another style.
    const CSMTable* shared = nullptr;
    for (size_t i = 0; i < builtInCSMTables().size(); ++i) {
        const CSMTable& t = builtInCSMTables().at(i);
        if (t.fontName == table.fontName && t.style == table.style) {
            shared = &t;
            break;
        }
    }
    auto bracket = [&](int32_t type) {
        lower = upper = nullptr;
        if (!movieOverrides)
            table.bracketRows(size, type, lower, upper);
        if (!lower && !upper && shared)
            shared->bracketRows(size, type, lower, upper);
        return lower || upper;
    };
    // The first colour type that gives a row on either side wins, so the opposite type is tried
    // only when this one has none; 1 - colorType swaps 0 and 1.
    if (bracket(colorType) || bracket(1 - colorType))
        return;
    lower = &kDefaultRow;
    upper = nullptr;
}

const CSMTable* findCSMTableForFont(const CSMTableList* movieTables, bool font4, const std::string& name, bool bold,
    bool italic, int32_t csmHint)
{
    const CSMTableList& shared = builtInCSMTables();
    if (font4)
        return shared.find("Arial", CSMTable::Style::Regular);
    using Style = CSMTable::Style;
    const Style style = bold && italic ? Style::BoldItalic : italic ? Style::Italic : bold ? Style::Bold : Style::Regular;
    // For a bold font this means bold in the movie's tables, then bold in the shared ones, then
    // regular in each. find may answer the bold step with a bold-italic table, which then comes
    // before any regular one.
    for (Style s : { style, Style::Regular }) {
        if (const CSMTable* t = movieTables ? movieTables->find(name, s) : nullptr)
            return t;
        if (const CSMTable* t = shared.find(name, s))
            return t;
    }
    const char* byHint = csmHint == 2 ? "Arial Black" : csmHint == 1 ? "Arial" : csmHint == 0 ? "Courier New" : "default";
    return shared.find(byHint, CSMTable::Style::Regular);
}

int32_t colorTypeOf(uint32_t rgb)
{
    // The weights add up to 100, so a grey is light from 201 upwards: 200 gives exactly 20000,
    // which still counts as dark.
    const int32_t r = int32_t(rgb >> 16 & 0xff), g = int32_t(rgb >> 8 & 0xff), b = int32_t(rgb & 0xff);
    return 30 * r + 59 * g + 11 * b > 20000 ? 1 : 0;
}

GlyphSettings GlyphSettings::create(const uint8_t* data, size_t length, int32_t fontId)
{
    GlyphSettings s;
    s.fontId = fontId;
    if (!data || length == 0)
        return s;
    // A flags byte of 0x48 gives anti-alias type 1 and grid fit 1. The floats follow at offsets 1
    // and 5, unaligned, which is why they are put together from bytes.
    s.antiAliasType = data[0] >> 6 & 0x3;
    s.gridFitType = data[0] >> 3 & 0x7;
    s.thickness = readFloat(data, length, 1);
    s.sharpness = readFloat(data, length, 5);
    return s;
}

int32_t GlyphSettings::effectiveAntiAliasType(int32_t movieOverride, int32_t movieVersion) const
{
    if (movieOverride != kNoOverride)
        return movieOverride;
    if (antiAliasType == kAdvancedFrom8)
        return versions::defaultsToAdvancedAntiAlias(movieVersion) ? kAdvanced : kNormal;
    return antiAliasType;
}

int32_t GlyphSettings::effectiveGridFitType() const
{
    // The shared context's default is 999, which means pixel.
    return gridFitType == kGridContextDefault ? kGridPixel : gridFitType;
}

void GlyphSettings::setThickness(double value) { thickness = clampKeepingNaN(value, kMaxThickness); }

void GlyphSettings::setSharpness(double value) { sharpness = clampKeepingNaN(value, kMaxSharpness); }

bool RenderingSettings::setMaxLevel(int32_t value)
{
    // Any other value leaves the level as it was and returns false, just as setting the present
    // level does.
    if (value == maxLevel || (value != 3 && value != 4 && value != 7))
        return false;
    maxLevel = value;
    return true;
}

void RenderingSettings::setAntiAliasOverride(const std::string& value)
{
    antiAliasOverride = value == "on" ? 1 : value == "default" ? GlyphSettings::kNoOverride : 0;
}

const char* RenderingSettings::antiAliasOverrideName() const
{
    return antiAliasOverride == GlyphSettings::kNoOverride ? "default" : antiAliasOverride == 1 ? "on" : "off";
}

void RenderingSettings::setTable(const std::string& name, CSMTable::Style style, int32_t colorType, const std::vector<CSMRow>& rows)
{
    // emptyTable drops the rows of both colour types, so the table holds just this call's type
    // afterwards. 'rows' must not be that table's own vector, which is cleared before it is read.
    CSMTable& t = tables.emptyTable(name, style);
    // Each row is copied so that its colour type, fifth value and adjusted cutoffs can be set
    // without touching the caller's.
    for (CSMRow r : rows) {
        r.colorType = colorType;
        r.fifth = 1.0f;
        r.adjustedInside = r.adjustedOutside = 0;
        t.rows.push_back(r);
    }
}

CSMTable::Style fontStyleOf(const std::u16string& name)
{
    if (name == u"bold")
        return CSMTable::Style::Bold;
    if (name == u"italic")
        return CSMTable::Style::Italic;
    if (name == u"boldItalic")
        return CSMTable::Style::BoldItalic;
    return CSMTable::Style::Regular;
}

} // namespace coreplayer::text
