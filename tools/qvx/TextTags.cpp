// The static-text tags: DefineText and DefineText2.

#include "tools/qvx/BitWriter.h"
#include "tools/qvx/QvxWriter.h"
#include "tools/qvx/RecordEncoding.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qvx {

namespace {

constexpr uint8_t kStyleRecord = 0x80, kHasFont = 0x08, kHasColour = 0x04, kHasY = 0x02, kHasX = 0x01;

// 'n' bits of 'value'; fields wider than 32 bits start with zero bits.
void wideBits(BitWriter& w, uint32_t value, int n)
{
    for (; n > 32; n -= std::min(n - 32, 32))
        w.ubits(0, std::min(n - 32, 32));
    w.ubits(value, n);
}

}

TagList& TagList::defineText(int version, uint16_t id, const Text& text)
{
    if (version != 1 && version != 2)
        throw std::invalid_argument("DefineText version must be 1 or 2");
    int glyphBits = 0, advanceBits = 1;
    for (const Text::Run& run : text.runs) {
        if (run.glyphs.size() > 255)
            throw std::invalid_argument("a text run has at most 255 glyphs");
        for (const auto& [glyph, advance] : run.glyphs) {
            glyphBits = std::max(glyphBits, BitWriter::unsignedBits(glyph));
            advanceBits = std::max(advanceBits, BitWriter::signedBits({ advance }));
        }
    }
    glyphBits = text.glyphBits.value_or(uint8_t(glyphBits));
    advanceBits = text.advanceBits.value_or(uint8_t(advanceBits));
    BitWriter w;
    w.u16(id);
    writeRect(w, text.bounds);
    writeMatrix(w, text.matrix);
    w.u8(uint32_t(glyphBits));
    w.u8(uint32_t(advanceBits));
    for (const Text::Run& run : text.runs) {
        const uint8_t bits = uint8_t(kStyleRecord | (run.font ? kHasFont : 0) | (run.colour ? kHasColour : 0)
                                     | (run.y ? kHasY : 0) | (run.x ? kHasX : 0));
        w.u8(run.flags.value_or(bits));
        if (run.font)
            w.u16(*run.font);
        if (run.colour) {
            w.u8(run.colour->r);
            w.u8(run.colour->g);
            w.u8(run.colour->b);
            if (version == 2)
                w.u8(run.colour->a);
        }
        if (run.x)
            w.u16(uint16_t(*run.x));
        if (run.y)
            w.u16(uint16_t(*run.y));
        if (run.font)
            w.u16(run.height);
        w.u8(uint32_t(run.glyphs.size()));
        for (const auto& [glyph, advance] : run.glyphs) {
            wideBits(w, glyph, glyphBits);
            wideBits(w, uint32_t(advance), advanceBits);
        }
        w.flush();
    }
    w.u8(0);
    return raw(version == 1 ? tag::DefineText : tag::DefineText2, w.data());
}

TagList& TagList::defineEditText(uint16_t id, const EditText& text)
{
    BitWriter w;
    w.u16(id);
    writeRect(w, text.bounds);
    if (text.raw) {
        for (uint8_t b : *text.raw)
            w.u8(b);
        return raw(tag::DefineEditText, w.data());
    }
    uint16_t flags = uint16_t(text.flags & ~(EditText::kHasFont | EditText::kHasFontClass | EditText::kHasColour
                                             | EditText::kHasMaxLength | EditText::kHasLayout | EditText::kHasText));
    if (text.font)
        flags |= EditText::kHasFont;
    else if (text.fontClass)
        flags |= EditText::kHasFontClass;
    if (text.colour)
        flags |= EditText::kHasColour;
    if (text.maxLength)
        flags |= EditText::kHasMaxLength;
    if (text.layout)
        flags |= EditText::kHasLayout;
    if (text.initialText)
        flags |= EditText::kHasText;
    w.u16(flags);
    if (text.font) {
        w.u16(*text.font);
        w.u16(text.height);
    } else if (text.fontClass) {
        for (char c : *text.fontClass)
            w.u8(uint8_t(c));
        w.u8(0);
        w.u16(text.height);
    }
    if (text.colour) {
        w.u8(text.colour->r);
        w.u8(text.colour->g);
        w.u8(text.colour->b);
        w.u8(text.colour->a);
    }
    if (text.maxLength)
        w.u16(*text.maxLength);
    if (text.layout) {
        w.u8(text.layout->align);
        w.u16(text.layout->leftMargin);
        w.u16(text.layout->rightMargin);
        w.u16(uint16_t(text.layout->indent));
        w.u16(uint16_t(text.layout->leading));
    }
    for (char c : text.variableName)
        w.u8(uint8_t(c));
    w.u8(0);
    if (text.initialText) {
        for (char c : *text.initialText)
            w.u8(uint8_t(c));
        w.u8(0);
    }
    return raw(tag::DefineEditText, w.data());
}

TagList& TagList::csmTextSettings(uint16_t text, uint8_t renderer, uint8_t gridFit, float thickness, float sharpness,
                                  std::optional<size_t> cutAfter)
{
    BitWriter w;
    w.u16(text);
    std::vector<uint8_t> rest;
    rest.push_back(uint8_t((renderer & 0x3) << 6 | (gridFit & 0x7) << 3));
    for (float v : {thickness, sharpness}) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i)
            rest.push_back(uint8_t(bits >> (8 * i)));
    }
    rest.push_back(0);
    if (cutAfter)
        rest.resize(std::min(rest.size(), *cutAfter));
    for (uint8_t b : rest)
        w.u8(b);
    return raw(tag::CSMTextSettings, w.data());
}

TagList& TagList::defineFontAlignZones(uint16_t font, uint8_t csmHint, const std::vector<GlyphZones>& glyphs)
{
    BitWriter w;
    w.u16(font);
    w.u8(uint8_t((csmHint & 0x3) << 6));
    for (const GlyphZones& g : glyphs) {
        w.u8(2);
        for (const AlignZone& z : {g.x, g.y}) {
            w.u16(z.coordinate);
            w.u16(z.range);
        }
        w.u8(g.mask);
    }
    return raw(tag::DefineFontAlignZones, w.data());
}

} // namespace qvx
