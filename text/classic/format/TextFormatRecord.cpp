/*
 * Converts formatting between a field's character and paragraph format entries, which hold lengths
 * in twips, and a record that holds them in pixels with a present bit for each property. Reading
 * collects the field's defaults, or whatever the entries used in a range agree on. Writing goes
 * the other way and changes only properties whose bit is set, so a partly filled record leaves the
 * rest of the format alone. A range is written by making changed copies of its entries, pointing
 * its characters at them and reflowing the field.
 */
#include "text/classic/format/TextFormatRecord.h"

#include "base/Saturating.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/vmpi/VMPIAlloc.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/engine/Utf8.h"

#include <algorithm>
#include <cmath>

namespace coreplayer::text {

namespace {

// This and the sizes below are in twips, so pixel sizes must be multiplied before they are
// compared with them.
constexpr int32_t kTwipsPerPixel = 20;
constexpr int32_t kLargestSmallSize = 2536;
constexpr int32_t kSmallSizeCap = 2540;
constexpr int32_t kSmallestSize = 20;

// The text never needs more UTF-16 units than it has UTF-8 bytes, so one unit per byte plus one is
// enough room. Zero units at the end are trimmed; zeros inside the text stay.
std::u16string utf16Of(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    std::vector<uint16_t> units(bytes.size() + 1);
    const size_t n = base::utf8ToUTF16Buffer(bytes.data(), bytes.size(), units.data(), units.size());
    std::u16string out(units.begin(), units.begin() + std::ptrdiff_t(n));
    while (!out.empty() && out.back() == 0)
        out.pop_back();
    return out;
}

// A face name stored in the slot of 'version': 8-bit text below version 6.
std::u16string faceName(const ECharFormat& format, int32_t version)
{
    const std::string& name = format.font().nameFor(version);
    if (versions::usesUnicodeText(version))
        return utf16Of(name);
    return std::u16string(name.begin(), name.end());
}

// Turns a face name back into the byte form of the version's slot. Below the Unicode versions only
// the low byte of each unit is kept, so U+0141 is stored as 0x41.
std::string faceBytes(const std::u16string& name, int32_t version)
{
    if (versions::usesUnicodeText(version))
        return utf8Of(name);
    std::string out;
    for (char16_t u : name)
        out += char(u & 0xff);
    return out;
}

// One property of a range: the first value seen, cleared at the first
// that differs.
template <class T>
struct Shared {
    bool seen = false, same = true;
    T value {};
    void add(const T& v)
    {
        if (!seen) {
            seen = true;
            value = v;
        } else if (same && !(value == v)) {
            same = false;
        }
    }
    // Needs a value to have been seen, otherwise a property nobody supplied would count as agreed
    // on its default. For 12, 12, 14 the value stays 12 but agrees() is false, and no later value
    // can make it true again.
    bool agrees() const { return seen && same; }
};

}

int32_t roundToInt32(double value) { return base::saturatingToInt32(std::nearbyint(value)); }

// Keeps the name up to the first control character, quote, angle bracket or backslash, or up to
// kMaxFontLength units: Arial<b becomes Arial. The bit is set even when nothing is left, so an
// empty name still counts as a given font.
void TextFormatRecord::setFont(const std::u16string& name)
{
    size_t n = 0;
    while (n < name.size() && n < kMaxFontLength) {
        const char16_t u = name[n];
        if (u < 32 || u == u'"' || u == u'<' || u == u'>' || u == u'\\' || u == 127)
            break;
        ++n;
    }
    font = name.substr(0, n);
    present |= kFont;
}

void TextFormatRecord::setTabStops(const int32_t* stops, int32_t count)
{
    // Cleared first, so a null pointer or a count of zero gives an empty list that is still marked
    // present.
    tabStops.clear();
    if (stops && count > 0) {
        // Checked before the copy; a count equal to kMaxTabStops is already too large.
        if (count >= kMaxTabStops)
            VMPI_signalObjectTooLarge();
        tabStops.assign(stops, stops + count);
    }
    present |= kTabStops;
}

// Fills the values only and leaves present alone, so the caller decides which bits to set. The
// same holds for readParaFormat.
void TextFormatRecord::readCharFormat(const ECharFormat& f, int32_t version)
{
    font = faceName(f, version);
    // Character sizes are stored negated in twips: -240 reads as 12. The division drops fractions
    // of a pixel, so -250 reads as 12 too.
    size = -f.size / kTwipsPerPixel;
    color = int32_t(f.color & 0xffffff);
    bold = (f.flags & ECharFormat::kBold) ? 1 : 0;
    italic = (f.flags & ECharFormat::kItalic) ? 1 : 0;
    underline = (f.flags & ECharFormat::kUnderline) ? 1 : 0;
    kerning = (f.flags & ECharFormat::kKerning) ? 1 : 0;
    // Divided as a double, unlike the size, so that parts of a pixel survive: 5 twips read as
    // 0.25.
    letterSpacing = double(f.letterSpacing) / kTwipsPerPixel;
    url = utf16Of(f.url);
    target = utf16Of(f.target());
}

void TextFormatRecord::readParaFormat(const EParaFormat& p)
{
    align = uint8_t(p.align);
    // Integer division cuts toward zero, so 30 twips read as 1 pixel and -30 as -1.
    leftMargin = p.leftMargin / kTwipsPerPixel;
    rightMargin = p.rightMargin / kTwipsPerPixel;
    indent = p.indent / kTwipsPerPixel;
    leading = p.leading / kTwipsPerPixel;
    blockIndent = p.blockIndent / kTwipsPerPixel;
    bullet = p.bullet ? 1 : 0;
    tabStops = p.tabStops;
}

void TextFormatRecord::fillFromDefaults(RichEdit& field)
{
    readCharFormat(field.charFormat, field.getMovieVersion());
    readParaFormat(field.paraFormat);
    present |= kFont | kSize | kColor | kBold | kItalic | kUnderline | kUrl | kTarget | kAlign | kLeftMargin | kRightMargin
        | kIndent | kLeading | kBlockIndent | kTabStops | kBullet | kKerning | kLetterSpacing;
}

// Records the properties on which the whole range agrees. Bits are added and never cleared, so a
// property that differs, or an empty range, leaves what the record held before.
void TextFormatRecord::fillFromRange(RichEdit& field, int32_t begin, int32_t end)
{
    begin = std::clamp(begin, 0, field.length());
    end = std::clamp(end, 0, field.length());
    if (begin >= end)
        return;
    const int32_t version = field.getMovieVersion();
    // Each format entry used in the range, read once.
    std::vector<int32_t> charEntries, paraEntries;
    std::vector<bool> seenChar(size_t(field.charFormatCount()), false), seenPara(size_t(field.paraFormatCount()), false);
    int32_t lineIndex = 0, offset = 0;
    field.findLineOfChar(begin, lineIndex, offset);
    for (int32_t pos = begin; pos < end && lineIndex < field.lineCount();) {
        const ELine& l = field.line(lineIndex);
        // The end of a line, or a line without characters, moves to the next line without
        // advancing pos, since no character was consumed.
        if (offset >= l.count()) {
            ++lineIndex;
            offset = 0;
            continue;
        }
        const EChar& c = l.at(offset);
        if (c.charFormatIndex < seenChar.size() && !seenChar[c.charFormatIndex]) {
            seenChar[c.charFormatIndex] = true;
            charEntries.push_back(c.charFormatIndex);
        }
        if (c.paraFormatIndex < seenPara.size() && !seenPara[c.paraFormatIndex]) {
            seenPara[c.paraFormatIndex] = true;
            paraEntries.push_back(c.paraFormatIndex);
        }
        ++offset;
        ++pos;
    }
    Shared<std::u16string> sFont, sUrl, sTarget;
    Shared<int32_t> sSize, sColor, sBold, sItalic, sUnderline, sKerning;
    Shared<double> sSpacing;
    // Entries are compared after conversion to pixels, so entries of -241 and -245 twips still
    // agree on size 12. The cost depends on the number of distinct entries, not on the length of
    // the range.
    for (int32_t index : charEntries) {
        TextFormatRecord r;
        r.readCharFormat(*field.charFormatAt(index), version);
        sFont.add(r.font);
        sUrl.add(r.url);
        sTarget.add(r.target);
        sSize.add(r.size);
        sColor.add(r.color);
        sBold.add(r.bold);
        sItalic.add(r.italic);
        sUnderline.add(r.underline);
        sKerning.add(r.kerning);
        sSpacing.add(r.letterSpacing);
    }
    Shared<int32_t> sAlign, sLeft, sRight, sIndent, sLeading, sBlock, sBullet;
    Shared<std::vector<int32_t>> sTabs;
    for (int32_t index : paraEntries) {
        TextFormatRecord r;
        r.readParaFormat(*field.paraFormatAt(index));
        sAlign.add(r.align);
        sLeft.add(r.leftMargin);
        sRight.add(r.rightMargin);
        sIndent.add(r.indent);
        sLeading.add(r.leading);
        sBlock.add(r.blockIndent);
        sBullet.add(r.bullet);
        sTabs.add(r.tabStops);
    }
    auto take = [this](const auto& shared, auto& field, uint32_t bit) {
        if (!shared.agrees())
            return;
        // The cast is needed because a property may be gathered in a wider type than the record
        // holds, as align is.
        field = static_cast<std::remove_reference_t<decltype(field)>>(shared.value);
        present |= bit;
    };
    take(sFont, font, kFont);
    take(sUrl, url, kUrl);
    take(sTarget, target, kTarget);
    take(sSize, size, kSize);
    take(sColor, color, kColor);
    take(sBold, bold, kBold);
    take(sItalic, italic, kItalic);
    take(sUnderline, underline, kUnderline);
    take(sKerning, kerning, kKerning);
    take(sSpacing, letterSpacing, kLetterSpacing);
    take(sAlign, align, kAlign);
    take(sLeft, leftMargin, kLeftMargin);
    take(sRight, rightMargin, kRightMargin);
    take(sIndent, indent, kIndent);
    take(sLeading, leading, kLeading);
    take(sBlock, blockIndent, kBlockIndent);
    take(sBullet, bullet, kBullet);
    take(sTabs, tabStops, kTabStops);
}

void TextFormatRecord::applyToCharFormat(ECharFormat& f, int32_t version, ApplyRules rules) const
{
    if (has(kFont))
        f.setFace(faceBytes(font, version), version);
    if (has(kSize)) {
        // Widened to 64 bits so that a huge pixel size can't overflow in the multiplication.
        int64_t h = int64_t(size) * kTwipsPerPixel;
        // Without largeSizes the result stops at the cap: 126 pixels give 2520 and stay, 127 give
        // exactly 2540, and 128 give 2560, which becomes 2540.
        if (!rules.largeSizes && h > kLargestSmallSize && h != kSmallSizeCap)
            h = kSmallSizeCap;
        // A zero or negative size becomes one pixel, stored as -20. The upper bound makes the
        // value fit int32_t when it is negated.
        h = std::clamp<int64_t>(h, kSmallestSize, INT32_MAX);
        f.size = -int32_t(h);
        f.invalidateMetrics();
    }
    auto flag = [&f](bool on, uint32_t bit) { f.flags = on ? f.flags | bit : f.flags & ~bit; };
    if (has(kBold))
        flag(bold, ECharFormat::kBold);
    if (has(kItalic))
        flag(italic, ECharFormat::kItalic);
    if (has(kUnderline))
        flag(underline, ECharFormat::kUnderline);
    if (has(kKerning))
        flag(kerning, ECharFormat::kKerning);
    // Bold, italic and kerning take part in the metrics, so stored ones are dropped; an underline
    // change doesn't drop them here.
    if (has(kBold | kItalic | kKerning))
        f.invalidateMetrics();
    if (has(kLetterSpacing)) {
        f.letterSpacing = roundToInt32(letterSpacing * kTwipsPerPixel);
        f.invalidateMetrics();
    }
    // The record carries only the low 24 bits when read from a format, so the top byte is filled
    // in again here.
    if (has(kColor))
        f.color = uint32_t(color) | 0xff000000u;
    if (has(kUrl))
        f.setUrl(utf8Of(url), versions::appliesVersion8Rules(version));
    if (has(kTarget))
        f.setTarget(utf8Of(target));
}

void TextFormatRecord::applyToParaFormat(EParaFormat& p) const
{
    // Multiplies as a double and saturates, so 200000000 pixels end at the int32_t limit instead
    // of wrapping.
    auto twips = [](int32_t pixels) { return base::saturatingToInt32(double(pixels) * kTwipsPerPixel); };
    if (has(kAlign))
        p.align = align;
    if (has(kLeftMargin))
        p.leftMargin = twips(leftMargin);
    if (has(kRightMargin))
        p.rightMargin = twips(rightMargin);
    if (has(kIndent))
        p.indent = twips(indent);
    if (has(kLeading))
        p.leading = twips(leading);
    if (has(kBlockIndent))
        p.blockIndent = twips(blockIndent);
    if (has(kTabStops))
        p.setTabStops(tabStops.data(), int32_t(tabStops.size()));
    if (has(kBullet))
        p.bullet = bullet != 0;
}

// Changes the field's default formats only; characters already in the field keep their entries.
// Use applyToRange to restyle those.
void TextFormatRecord::applyToDefaults(RichEdit& field, ApplyRules rules) const
{
    applyToCharFormat(field.charFormat, field.getMovieVersion(), rules);
    applyToParaFormat(field.paraFormat);
    field.formatsChanged = true;
}

void TextFormatRecord::applyToRange(RichEdit& field, int32_t begin, int32_t end, ApplyRules rules) const
{
    begin = std::clamp(begin, 0, field.length());
    end = std::clamp(end, 0, field.length());
    if (begin >= end)
        return;
    const int32_t version = field.getMovieVersion();
    // One new entry per distinct old entry; the table may grow while the
    // characters are walked, so entries are copied before they are changed.
    std::vector<int32_t> charMap(size_t(field.charFormatCount()), -1), paraMap(size_t(field.paraFormatCount()), -1);
    // Returns the entry that replaces an old one, made on first use and remembered in charMap,
    // where -1 means not made yet. The map has the table's size from before the walk, so an index
    // beyond it is returned unchanged.
    auto newChar = [&](uint16_t old) -> uint16_t {
        if (old >= charMap.size())
            return old;
        if (charMap[old] < 0) {
            ECharFormat f(*field.charFormatAt(old));
            applyToCharFormat(f, version, rules);
            const int32_t index = field.internCharFormat(f);
            // If no entry could be added, the old index is remembered as its own replacement:
            // those characters keep their format and the attempt isn't repeated for each of them.
            charMap[old] = index < 0 ? old : index;
        }
        return uint16_t(charMap[old]);
    };
    auto newPara = [&](uint16_t old) -> uint16_t {
        if (old >= paraMap.size())
            return old;
        if (paraMap[old] < 0) {
            EParaFormat p(*field.paraFormatAt(old));
            applyToParaFormat(p);
            const int32_t index = field.internParaFormat(p);
            paraMap[old] = index < 0 ? old : index;
        }
        return uint16_t(paraMap[old]);
    };
    const bool paragraphs = has(kAlign | kLeftMargin | kRightMargin | kIndent | kLeading | kBlockIndent | kTabStops | kBullet);
    // Paragraph properties reach every character of the paragraphs the range touches.
    const int32_t paraBegin = paragraphs ? std::clamp(field.paragraphBegin(begin), 0, begin) : begin;
    // end is exclusive, so the last paragraph is looked up from end - 1; end itself could already
    // lie in the next one. If paragraphEnd gives 11, paraEnd is 12, again exclusive.
    const int32_t paraEnd = paragraphs ? std::clamp(field.paragraphEnd(end - 1) + 1, end, field.length()) : end;
    int32_t firstLine = 0, offset = 0;
    field.findLineOfChar(std::min(begin, paraBegin), firstLine, offset);
    int32_t lineIndex = firstLine;
    for (int32_t pos = std::min(begin, paraBegin); pos < std::max(end, paraEnd) && lineIndex < field.lineCount();) {
        ELine& l = field.line(lineIndex);
        if (offset >= l.count()) {
            ++lineIndex;
            offset = 0;
            continue;
        }
        EChar& c = l.at(offset);
        // The walk may cover whole paragraphs, but character properties go only to the range asked
        // for.
        if (pos >= begin && pos < end)
            c.charFormatIndex = newChar(c.charFormatIndex);
        if (paragraphs)
            c.paraFormatIndex = newPara(c.paraFormatIndex);
        l.invalidateMetrics();
        ++offset;
        ++pos;
    }
    // The cached bounds and metrics come from the old formats, so they are dropped before the
    // reflow measures the lines again.
    field.textBoundsValid = false;
    field.invalidateAllMetrics();
    field.reflow(versions::reflowsFromLineBefore(version) ? firstLine - 1 : firstLine, 0);
}

} // namespace coreplayer::text
