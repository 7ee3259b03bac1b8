// Builders of the tags a timeline runs besides shapes, sprites and
// placements: fonts and their info, buttons, video, telemetry, actions and
// the small control tags.

#include "tools/qvx/BitWriter.h"
#include "tools/qvx/QvxWriter.h"
#include "tools/qvx/RecordEncoding.h"

#include <initializer_list>
#include <stdexcept>

namespace qvx {

namespace {

void writeName(BitWriter& w, const std::string& name)
{
    if (name.size() > 255)
        throw std::invalid_argument("font names have at most 255 bytes");
    w.u8(uint32_t(name.size()));
    w.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
}

// A body of 16-bit words.
std::vector<uint8_t> words(std::initializer_list<uint16_t> values)
{
    BitWriter w;
    for (uint16_t v : values)
        w.u16(v);
    return w.take();
}

}

TagList& TagList::defineFont(int version, uint16_t id, const Font& font)
{
    if (version != 2 && version != 3)
        throw std::invalid_argument("DefineFont version must be 2 or 3");
    std::vector<std::vector<uint8_t>> outlines;
    size_t glyphBytes = 0;
    bool wideCodes = (font.flags & Font::kWideCodes) != 0;
    for (const Font::Glyph& g : font.glyphs) {
        BitWriter o;
        writeShapeRecords(o, g.outline);
        outlines.push_back(o.take());
        glyphBytes += outlines.back().size();
        wideCodes = wideCodes || g.code > 0xff;
    }
    const size_t count = font.glyphs.size();
    bool wideOffsets = (font.flags & Font::kWideOffsets) != 0 || (count + 1) * 2 + glyphBytes > 0xffff;
    uint8_t flags = uint8_t(font.flags | (wideCodes ? Font::kWideCodes : 0) | (wideOffsets ? Font::kWideOffsets : 0)
                            | (font.layout ? Font::kLayout : 0));
    BitWriter w;
    w.u16(id);
    w.u8(flags);
    w.u8(font.language);
    writeName(w, font.name);
    w.u16(uint32_t(count));
    const size_t entry = wideOffsets ? 4 : 2;
    size_t offset = (count + 1) * entry;
    auto writeOffset = [&](size_t v) { wideOffsets ? w.u32(uint32_t(v)) : w.u16(uint32_t(v)); };
    for (const auto& o : outlines) {
        writeOffset(offset);
        offset += o.size();
    }
    writeOffset(offset);   // the code table
    for (const auto& o : outlines)
        w.bytes(o);
    for (const Font::Glyph& g : font.glyphs)
        wideCodes ? w.u16(g.code) : w.u8(g.code);
    if (font.layout) {
        w.u16(uint16_t(font.ascent));
        w.u16(uint16_t(font.descent));
        w.u16(uint16_t(font.leading));
        for (const Font::Glyph& g : font.glyphs)
            w.u16(uint16_t(g.advance));
        for (const Font::Glyph& g : font.glyphs)
            writeRect(w, g.bounds);
        w.u16(uint32_t(font.kerning.size()));
        for (const Font::Kerning& k : font.kerning) {
            wideCodes ? w.u16(k.first) : w.u8(k.first);
            wideCodes ? w.u16(k.second) : w.u8(k.second);
            w.u16(uint16_t(k.adjustment));
        }
    }
    return raw(version == 2 ? tag::DefineFont2 : tag::DefineFont3, w.data());
}

TagList& TagList::defineFontInfo(int version, uint16_t font, const std::string& name, uint8_t flags, uint8_t language,
                                 const std::vector<uint16_t>& codes)
{
    if (version != 1 && version != 2)
        throw std::invalid_argument("DefineFontInfo version must be 1 or 2");
    bool wide = (flags & 0x01) != 0;
    for (uint16_t c : codes)
        wide = wide || c > 0xff;
    BitWriter w;
    w.u16(font);
    writeName(w, name);
    w.u8(uint32_t(flags | (wide ? 0x01 : 0)));
    if (version == 2)
        w.u8(language);
    for (uint16_t c : codes)
        wide ? w.u16(c) : w.u8(c);
    return raw(version == 1 ? tag::DefineFontInfo : tag::DefineFontInfo2, w.data());
}

TagList& TagList::defineFont4(uint16_t id, uint8_t flags, const std::string& name, std::span<const uint8_t> data)
{
    BitWriter w;
    w.u16(id);
    w.u8(flags);
    w.string(name);
    w.bytes(data);
    return raw(tag::DefineFont4, w.data());
}

TagList& TagList::defineButton2(uint16_t id, bool trackAsMenu, const std::vector<ButtonRecord>& records,
                                const std::vector<ButtonAction>& actions)
{
    BitWriter body;
    for (const ButtonRecord& r : records) {
        body.u8(uint32_t(r.states & 0x0f) | uint32_t(r.filters.has_value()) << 4 | uint32_t(r.blendMode.has_value()) << 5);
        body.u16(r.character);
        body.u16(r.depth);
        writeMatrix(body, r.matrix);
        writeColorTransform(body, r.colorTransform, true);
        if (r.filters)
            writeFilterList(body, *r.filters);
        if (r.blendMode)
            body.u8(*r.blendMode);
    }
    body.u8(0);
    std::vector<uint8_t> recordBytes = body.take();
    BitWriter w;
    w.u16(id);
    w.u8(trackAsMenu ? 1 : 0);
    // From this field to the first action record; 0 without actions.
    w.u16(actions.empty() ? 0 : uint32_t(2 + recordBytes.size()));
    w.bytes(recordBytes);
    for (size_t i = 0; i < actions.size(); ++i) {
        const bool last = i + 1 == actions.size();
        w.u16(last ? 0 : uint32_t(4 + actions[i].actions.size()));
        w.u16(actions[i].conditions);
        w.bytes(actions[i].actions);
    }
    return raw(tag::DefineButton2, w.data());
}

TagList& TagList::defineButton(uint16_t id, const std::vector<ButtonRecord>& records, std::span<const uint8_t> actions)
{
    BitWriter w;
    w.u16(id);
    for (const ButtonRecord& r : records) {
        w.u8(uint32_t(r.states & 0x0f) | uint32_t(r.filters.has_value()) << 4 | uint32_t(r.blendMode.has_value()) << 5);
        w.u16(r.character);
        w.u16(r.depth);
        writeMatrix(w, r.matrix);
        if (r.filters)
            writeFilterList(w, *r.filters);
        if (r.blendMode)
            w.u8(*r.blendMode);
    }
    w.u8(0);
    w.bytes(actions);
    if (actions.empty() || actions.back() != 0)
        w.u8(0);
    return raw(tag::DefineButton, w.data());
}

TagList& TagList::defineMorphShape(int version, uint16_t id, const Rect& startBounds, const Rect& endBounds,
                                   std::span<const uint8_t> body, uint8_t flags)
{
    BitWriter w;
    w.u16(id);
    writeRect(w, startBounds);
    writeRect(w, endBounds);
    if (version == 2) {
        writeRect(w, startBounds);
        writeRect(w, endBounds);
        w.u8(flags);
    }
    w.bytes(body);
    return raw(version == 2 ? tag::DefineMorphShape2 : tag::DefineMorphShape, w.data());
}

TagList& TagList::defineVideoStream(uint16_t id, uint16_t frames, uint16_t width, uint16_t height, uint8_t flags, uint8_t codec)
{
    BitWriter w;
    w.u16(id);
    w.u16(frames);
    w.u16(width);
    w.u16(height);
    w.u8(flags);
    w.u8(codec);
    return raw(tag::DefineVideoStream, w.data());
}

TagList& TagList::videoFrame(uint16_t stream, uint16_t frame, std::span<const uint8_t> data)
{
    BitWriter w;
    w.u16(stream);
    w.u16(frame);
    w.bytes(data);
    return raw(tag::VideoFrame, w.data());
}

TagList& TagList::enableTelemetry(std::span<const uint8_t> digest)
{
    BitWriter w;
    w.u16(0);
    w.bytes(digest);
    return raw(tag::EnableTelemetry, w.data());
}

TagList& TagList::enableDebugger(std::string_view password)
{
    BitWriter w;
    w.string(password);
    return raw(tag::EnableDebugger, w.data());
}

TagList& TagList::enableDebugger2(std::string_view password)
{
    BitWriter w;
    w.u16(0);
    w.string(password);
    return raw(tag::EnableDebugger2, w.data());
}

TagList& TagList::doAction(std::span<const uint8_t> actions) { return raw(tag::DoAction, actions); }

TagList& TagList::doInitAction(uint16_t sprite, std::span<const uint8_t> actions)
{
    BitWriter w;
    w.u16(sprite);
    w.bytes(actions);
    return raw(tag::DoInitAction, w.data());
}

TagList& TagList::freeCharacter(uint16_t id)
{
    return raw(tag::FreeCharacter, words({ id }));
}

TagList& TagList::setTabIndex(uint16_t depth, uint16_t index)
{
    return raw(tag::SetTabIndex, words({ depth, index }));
}

TagList& TagList::importAssets(const std::string& url, const NamedIds& assets)
{
    BitWriter w;
    w.string(url);
    w.u16(uint32_t(assets.size()));
    for (const auto& [id, name] : assets) {
        w.u16(id);
        w.string(name);
    }
    return raw(tag::ImportAssets, w.data());
}

TagList& TagList::scriptLimits(uint16_t recursionDepth, uint16_t timeoutSeconds)
{
    return raw(tag::ScriptLimits, words({ recursionDepth, timeoutSeconds }));
}

TagList& TagList::bitmapShape(uint16_t bitmap, uint16_t depth, const Rect& bounds)
{
    BitWriter w;
    w.u16(bitmap);
    w.u16(depth);
    writeRect(w, bounds);
    return raw(tag::BitmapShape, w.data());
}

} // namespace qvx
