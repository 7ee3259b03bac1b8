#include "tools/qvx/qvxdump/TagSummary.h"

#include "base/text/strings/PrintfText.h"
#include "player/loading/parser/StreamParser.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <cstdio>

namespace qvxdump {

using coreplayer::StreamParser;

namespace {

struct Name {
    int code;
    const char* name;
};
constexpr Name kNames[] = {
    { 0, "End" }, { 1, "ShowFrame" }, { 2, "DefineShape" }, { 4, "PlaceObject" }, { 5, "RemoveObject" },
    { 9, "SetBackgroundColor" }, { 22, "DefineShape2" }, { 26, "PlaceObject2" }, { 28, "RemoveObject2" },
    { 32, "DefineShape3" }, { 39, "DefineSprite" }, { 43, "FrameLabel" }, { 56, "ExportAssets" },
    { 69, "FileAttributes" }, { 70, "PlaceObject3" }, { 71, "ImportAssets2" }, { 72, "DoTVX" },
    { 76, "SymbolClass" }, { 82, "DoTVX2" }, { 83, "DefineShape4" }, { 86, "DefineSceneAndFrameLabelData" },
    { 87, "DefineBinaryData" }, { 94, "PlaceObject4" },
    { 3, "FreeCharacter" }, { 12, "DoAction" }, { 13, "DefineFontInfo" }, { 34, "DefineButton2" }, { 48, "DefineFont2" },
    { 57, "ImportAssets" }, { 59, "DoInitAction" }, { 60, "DefineVideoStream" }, { 61, "VideoFrame" },
    { 62, "DefineFontInfo2" }, { 65, "ScriptLimits" }, { 66, "SetTabIndex" }, { 75, "DefineFont3" }, { 91, "DefineFont4" }, { 93, "EnableTelemetry" }, { 14, "DefineSound" },
};


std::string rect(const render::SRECT& r) { return base::printfText("%d,%d,%d,%d", r.xmin, r.xmax, r.ymin, r.ymax); }

std::string quoted(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; p && *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\')
            out += '\\';
        if (c < 0x20 || c >= 0x7f)
            out += base::printfText("\\x%02x", c);
        else
            out += char(c);
    }
    return out + "\"";
}

std::string matrix(StreamParser& p)
{
    render::MATRIX m;
    p.getMatrix(m);
    return base::printfText(" matrix=%d,%d,%d,%d,%d,%d", m.fx.a, m.fx.b, m.fx.c, m.fx.d, m.tx, m.ty);
}

std::string colorTransform(StreamParser& p, bool withAlpha)
{
    render::ColorTransform ct;
    p.getColorTransform(ct, withAlpha);
    const auto& t = ct.terms;
    return base::printfText(" cxform=%d,%d,%d,%d,%d,%d,%d,%d", t.rMul, t.gMul, t.bMul, t.aMul, t.rAdd, t.gAdd, t.bAdd, t.aAdd);
}

std::string string(StreamParser& p)
{
    const char* text = p.readStringChecked();
    return text && !p.underrun() ? quoted(text) : std::string("<missing>");
}

std::string namedIds(StreamParser& p)
{
    uint16_t count = p.getWord();
    std::string out = base::printfText(" count=%u", count);
    for (uint16_t i = 0; i < count && !p.underrun(); ++i) {
        uint16_t id = p.getWord();
        out += base::printfText(" %u:", id);
        out += string(p);
    }
    return out;
}

std::string placement(StreamParser& p, int code)
{
    uint32_t flags = p.getByte();
    bool extended = code != 26;
    if (extended)
        flags |= uint32_t(p.getByte()) << 8;
    uint16_t depth = p.getWord();
    std::string out = base::printfText(" flags=0x%04x depth=%u", flags, depth);
    if (extended && (flags & 0x0800))
        out += " class=" + string(p);
    if (flags & 0x0002)
        out += base::printfText(" id=%u", p.getWord());
    if (flags & 0x0004)
        out += matrix(p);
    if (flags & 0x0008)
        out += colorTransform(p, true);
    if (flags & 0x0010)
        out += base::printfText(" ratio=%u", p.getWord());
    if (flags & 0x0020)
        out += " name=" + string(p);
    if (flags & 0x0040)
        out += base::printfText(" clipDepth=%u", p.getWord());
    if (extended && (flags & 0x0200))
        out += base::printfText(" blend=%u", p.getByte());
    if (extended && (flags & 0x0400))
        out += base::printfText(" cache=%u", p.getByte());
    if (extended && (flags & 0x2000))
        out += base::printfText(" visible=%u", p.getByte());
    return out;
}

std::string shape(StreamParser& p, int code)
{
    std::string out = base::printfText(" id=%u", p.getWord());
    render::SRECT bounds;
    p.getRect(bounds);
    out += " bounds=" + rect(bounds);
    if (code == 83) {
        p.getRect(bounds);
        out += " edges=" + rect(bounds) + base::printfText(" flags=0x%02x", p.getByte());
    }
    return out;
}

std::string labels(StreamParser& p)
{
    std::string out;
    for (const char* list : { " scenes=", " labels=" }) {
        uint32_t count = p.readEncodedU32();
        out += list + base::printfText("%u", count);
        for (uint32_t i = 0; i < count && !p.underrun(); ++i) {
            uint32_t frame = p.readEncodedU32();
            out += base::printfText(" %u:", frame);
            out += string(p);
        }
    }
    return out;
}

std::string hexBytes(StreamParser& p, int32_t n)
{
    std::string out;
    for (int32_t i = 0; i < n; ++i)
        out += base::printfText("%02x", p.getByte());
    return out;
}

// The format byte spelled out; an MP3 body starts with its seek samples.
std::string sound(StreamParser& p)
{
    static constexpr int kRates[4] = { 5512, 11025, 22050, 44100 };
    if (p.end() - p.position() < 7)
        return " <short>";
    const uint16_t id = p.getWord();
    const uint8_t flags = p.getByte();
    const uint32_t samples = p.getDWord();
    const int kind = flags >> 4;
    std::string out = base::printfText(" id=%u format=%d rate=%d bits=%d channels=%d samples=%u", id, kind, kRates[(flags >> 2) & 3],
                             (flags & 2) ? 16 : 8, (flags & 1) ? 2 : 1, samples);
    if (kind == 2 && p.end() - p.position() < 2)
        return out + " <short>";
    if (kind == 2)
        out += base::printfText(" seek=%d", int16_t(p.getWord()));
    return out + base::printfText(" bytes=%d", p.end() - p.position());
}

void nestedTags(StreamParser& p, int32_t available, int depth, std::string& out)
{
    int32_t spriteEnd = p.end();
    while (p.position() < spriteEnd) {
        int32_t length = 0;
        int32_t code = p.getTag(spriteEnd, &length);
        if (code < 0) {
            out += std::string(size_t(depth) * 2, ' ') + base::printfText("error: tag header %d at %d\n", code, p.tagStart());
            return;
        }
        int32_t tagEnd = p.end();
        summariseTag(p, code, length, available, depth, out);
        p.setPosition(tagEnd);
        p.setEnd(spriteEnd);
        if (code == 0)
            return;
    }
}

} // namespace

const char* tagName(int code)
{
    for (const Name& n : kNames) {
        if (n.code == code)
            return n.name;
    }
    return nullptr;
}

void summariseTag(StreamParser& p, int code, int32_t length, int32_t available, int depth, std::string& out)
{
    const char* name = tagName(code);
    std::string line = std::string(size_t(depth) * 2, ' ') + (name ? name : base::printfText("Tag%d", code)) + base::printfText(" length=%d", length);
    bool sprite = false;
    switch (code) {
    case 69: line += base::printfText(" flags=0x%08x", p.getDWord()); break;
    case 9: line += base::printfText(" color=#%06x", p.readShapeColor(false) & 0xffffff); break;
    case 43:
        line += " name=" + string(p);
        if (p.position() < p.end())
            line += base::printfText(" anchor=%u", p.getByte());
        break;
    case 86: line += labels(p); break;
    case 2: case 22: case 32: case 83: line += shape(p, code); break;
    case 39: {
        uint16_t id = p.getWord();
        uint16_t frames = p.getWord();
        line += base::printfText(" id=%u frames=%u", id, frames);
        sprite = true;
        break;
    }
    case 4: case 5: {
        uint16_t id = p.getWord();
        uint16_t depth = p.getWord();
        line += base::printfText(" id=%u depth=%u", id, depth);
        if (code == 4)
            line += matrix(p);
        break;
    }
    case 26: case 70: case 94: line += placement(p, code); break;
    case 28: line += base::printfText(" depth=%u", p.getWord()); break;
    case 72:
        if (length == 24 && p.getDWord() == 0)
            line += " block=" + hexBytes(p, 20);
        break;
    case 82:
        line += base::printfText(" flags=%u", p.getDWord());
        line += " name=" + string(p);
        line += base::printfText(" bytes=%d", p.end() - p.position());
        break;
    case 76: case 56: line += namedIds(p); break;
    case 71:
        line += " url=" + string(p);
        p.getWord();   // reserved
        line += namedIds(p);
        break;
    case 87:
        line += base::printfText(" id=%u", p.getWord());
        p.getDWord();   // reserved
        line += base::printfText(" bytes=%d", p.end() - p.position());
        break;
    case 14: line += sound(p); break;
    default: break;
    }
    if (p.underrun() || p.position() > p.end())
        line += " <short>";
    out += line + "\n";
    if (sprite && !p.underrun())
        nestedTags(p, available, depth + 1, out);
}

} // namespace qvxdump
