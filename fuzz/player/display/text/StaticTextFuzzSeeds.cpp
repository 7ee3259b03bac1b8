// Writes the static text fuzzer's seeds into a folder: writer-made text
// definitions (after the bounds) over the fuzzer's fonts, with glyph and
// advance bit counts of 0, 32, 33 and 255 among them.

#include "tools/qvx/QvxWriter.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
        return 2;
    }
    struct Seed {
        uint8_t mode;
        std::optional<uint8_t> glyphBits, advanceBits;
        std::vector<uint16_t> fonts;
    };
    const Seed seeds[] = {
        { 0, {}, {}, { 1 } },        { 1, {}, {}, { 1, 2 } },  { 0, 0, 0, { 1 } },   { 0, 32, 32, { 2 } },
        { 1, 33, 12, { 1 } },        { 0, 2, 33, { 1 } },      { 0, 255, 255, { 1 } }, { 0, {}, {}, { 3 } },
        { 0, {}, {}, { 1, 4, 2 } }, { 1, {}, {}, { 9 } },
    };
    int n = 0;
    for (const Seed& s : seeds) {
        qvx::Text text;
        text.bounds = { 0, 4000, 0, 4000 };
        text.glyphBits = s.glyphBits;
        text.advanceBits = s.advanceBits;
        int16_t y = 0;
        for (uint16_t font : s.fonts) {
            qvx::Text::Run run;
            run.font = font;
            run.height = 240;
            run.colour = qvx::Rgba { 10, 20, 30, 255 };
            run.y = y;
            y = int16_t(y + 400);
            run.glyphs = { { 0, 300 }, { 1, 400 }, { 2, -50 } };
            text.runs.push_back(run);
        }
        qvx::TagList tags;
        tags.defineText(s.mode & 1 ? 2 : 1, 900, text);
        // The tag's body after the short header, the id and the bounds.
        const std::vector<uint8_t>& tag = tags.bytes();
        const size_t header = (tag[0] & 0x3f) == 0x3f ? 6 : 2, id = 2;
        const size_t boundsBits = 5 + 4 * size_t(tag[header + id] >> 3);
        std::vector<uint8_t> out(tag.begin() + ptrdiff_t(header + id + (boundsBits + 7) / 8), tag.end());
        out.insert(out.begin(), s.mode);
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size()) {
            std::perror(path.c_str());
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}
