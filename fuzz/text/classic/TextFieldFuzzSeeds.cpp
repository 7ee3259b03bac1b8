// Writes the text field fuzzer's seeds into a folder: writer-made
// edit-text definitions (every optional field, and cut ones) paired with
// writer-made DefineFont2 and DefineFont3 glyph data.

#include "tools/qvx/QvxWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The body of the one tag a tag list holds.
std::vector<uint8_t> body(const qvx::TagList& tags)
{
    const std::vector<uint8_t>& b = tags.bytes();
    const uint32_t header = uint32_t(b[0] | b[1] << 8);
    size_t at = 2;
    if ((header & 0x3f) == 0x3f)
        at = 6;
    return std::vector<uint8_t>(b.begin() + long(at), b.end());
}

qvx::Font font()
{
    qvx::Font f;
    f.name = "Fz";
    f.layout = true;
    f.ascent = 900;
    f.descent = 200;
    const uint16_t codes[] = { 'A', 'V', 'a', 'b', 'c', 'z' };
    for (uint16_t code : codes) {
        qvx::Font::Glyph g;
        g.code = code;
        g.advance = int16_t(400 + code);
        g.outline.fills = { qvx::Rgba {} };
        g.outline.moveTo(0, 0).fill0(1).lineBy(400, 0).lineBy(0, -700).lineBy(-400, 700);
        f.glyphs.push_back(g);
    }
    f.kerning = { { 'A', 'V', -60 } };
    return f;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<uint8_t>> definitions;
    {
        // The id and the bounds: the body of a definition with nothing after them.
        qvx::EditText empty;
        empty.raw.emplace();
        qvx::TagList head;
        head.defineEditText(701, empty);
        const size_t prefix = body(head).size();
        qvx::EditText full;
        full.flags = qvx::EditText::kEmbedFonts | qvx::EditText::kMultiline | qvx::EditText::kBorder;
        full.font = 700;
        full.height = 240;
        full.colour = qvx::Rgba { 1, 2, 3, 255 };
        full.maxLength = 12;
        full.layout = qvx::EditText::Layout { 2, 40, 60, -20, 30 };
        full.variableName = "v";
        full.initialText = "AVabc";
        qvx::EditText named = full;
        named.font.reset();
        named.fontClass = "FontClass";
        qvx::EditText bare;
        for (const qvx::EditText& e : { full, named, bare }) {
            qvx::TagList t;
            t.defineEditText(701, e);
            std::vector<uint8_t> b = body(t);
            definitions.emplace_back(b.begin() + long(prefix), b.end());
        }
        definitions.push_back({ 0x81, 0x00, 0xbc });   // cut inside the font id
    }
    int n = 0;
    for (int version : { 2, 3 }) {
        qvx::TagList t;
        t.defineFont(version, 700, font());
        const std::vector<uint8_t> f = body(t);
        // id, flags, language, name length, name, glyph count, then the glyph data.
        const size_t nameLength = f[4];
        const size_t countAt = 5 + nameLength;
        for (const std::vector<uint8_t>& d : definitions) {
            std::vector<uint8_t> seed = { uint8_t(version == 3 ? 1 : 0), f[2], f[countAt], f[countAt + 1],
                                          uint8_t(d.size()), uint8_t(d.size() >> 8) };
            seed.insert(seed.end(), d.begin(), d.end());
            seed.insert(seed.end(), f.begin() + long(countAt + 2), f.end());
            const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++);
            FILE* out = std::fopen(path.c_str(), "wb");
            if (!out)
                return 1;
            std::fwrite(seed.data(), 1, seed.size(), out);
            std::fclose(out);
        }
    }
    std::printf("%d seeds\n", n);
    return 0;
}
