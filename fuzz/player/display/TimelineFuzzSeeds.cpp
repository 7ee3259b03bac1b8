// Writes the timeline fuzzer's corpus: player_display_timeline_fuzz_seeds <dir>.
// Each seed is a mode byte and a writer movie without its file header.

#include "tools/qvx/QvxWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Drops the writer's first 8 bytes because the fuzzer builds its own file header, with the version
// picked by the mode. The movie must hold at least 8 bytes, or the subtraction wraps to a huge
// length.
void write(const std::string& path, uint8_t mode, const std::vector<uint8_t>& movie)
{
    std::ofstream out(path, std::ios::binary);
    out.put(char(mode));
    out.write(reinterpret_cast<const char*>(movie.data() + 8), std::streamsize(movie.size() - 8));
}

qvx::Shape square(int32_t size)
{
    qvx::Shape s;
    s.bounds = { 0, size, 0, size };
    s.fills = { { 10, 20, 30, 255 } };
    s.moveTo(0, 0).fill0(1).lineBy(size, 0).lineBy(0, size).lineBy(-size, 0).lineBy(0, -size);
    return s;
}

// Without an id the placement becomes a move of what already sits at that depth, so the depth must
// have been filled earlier.
qvx::Placement at(uint16_t depth, std::optional<uint16_t> id, int version, int32_t tx)
{
    qvx::Placement p;
    p.version = version;
    p.depth = depth;
    p.character = id;
    p.move = !id;
    p.matrix = qvx::Matrix { 0x10000, 0, 0, 0x10000, tx, 0 };
    return p;
}

// Definitions, placements, moves and removes over several frames.
std::vector<uint8_t> placements(int variant)
{
    qvx::QvxWriter w(10, { 0, 4000, 0, 3000 }, 12 << 8);
    w.sceneAndFrameLabelData({ { 0, "One" }, { 2, "Two" } }, { { 1, "f" } });
    w.defineShape(1 + variant % 4, 1, square(100)).defineShape(2, 2, square(200));
    qvx::TagList inner;
    // The sprite's second frame moves its only child by 10 instead of placing another.
    inner.placeObject(at(1, 1, 2, 0)).showFrame().placeObject(at(1, std::nullopt, 2, 10)).showFrame();
    w.defineSprite(3, inner);
    // Scaling grids: the sprite's whole, the first shape's cut short.
    w.defineScalingGrid(3, { 20, 80, 20, 80 }).raw(78, std::vector<uint8_t> { 1, 0, 0x78 });
    qvx::LosslessBitmap b;
    b.width = 1;
    b.height = 1;
    b.rows = { 255, 1, 2, 3 };
    w.defineBitsLossless(7, true, b);
    // Variants 0, 1 and 2 give placement versions 2, 3 and 4, so only variant 2 reaches the
    // metadata below.
    const int version = 2 + variant % 3;
    qvx::Placement clip = at(3, 3, version, 0);
    clip.name = "clip";
    clip.ratio = 4;
    clip.clipActions = std::vector<uint8_t> { 0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 0x07, 0, 0, 0 };
    // Version 4: AMF3 data ({n: 3}) after the fields.
    if (version == 4)
        clip.metadata = std::vector<uint8_t> { 0x0A, 0x0B, 0x01, 0x03, 'n', 0x04, 0x03, 0x01 };
    // Stays at version 3 whatever the variant. The fuzzer's fixture maps class name "A" to shape
    // id 1, while the character given here is bitmap 7.
    qvx::Placement image = at(4, 7, 3, 0);
    image.hasImage = true;
    image.className = "A";
    w.placeObject(at(1, 1, version, 0)).placeObject(clip).placeObject(image).doAction(std::vector<uint8_t> { 7, 0 });
    w.frameLabel("f").showFrame();
    w.placeObject(at(1, std::nullopt, version, 40)).removeObject2(4).bitmapShape(7, 5, { 0, 10, 0, 10 }).setTabIndex(1, 3);
    w.showFrame();
    // The instance leaves depth 1 before its character is freed; id 1 is then defined again as a
    // smaller square and placed at the same depth.
    w.removeObject(1, 1).freeCharacter(1).defineShape(1, 1, square(50)).placeObject(at(1, 1, version, 0)).showFrame();
    w.removeObject2(3).showFrame().end();
    return w.movieBytes();
}

// Fonts, buttons, video, exports and imports, telemetry and limits.
std::vector<uint8_t> definitions(int variant)
{
    // This version goes out with the header that write drops. Variants 0 to 2 are written as 6, 7
    // and 8, but main's modes make the fuzzer play them as 5, 7 and 9.
    qvx::QvxWriter w(uint8_t(6 + variant), { 0, 4000, 0, 3000 }, 12 << 8);
    qvx::Font font;
    font.name = "Face";
    font.flags = uint8_t(variant);
    font.layout = variant & 1;
    for (uint16_t code : { 'a', 'b' }) {
        qvx::Font::Glyph g;
        g.code = code;
        // The character code doubles as the glyph's size, so 'a' gives a square of 97 units and
        // 'b' one of 98.
        g.outline = square(code);
        g.bounds = { 0, code, 0, code };
        font.glyphs.push_back(g);
    }
    font.kerning = { { 'a', 'b', -3 } };
    // Variant 1 takes the second form of both tags, version 3 of the font and version 2 of its
    // info.
    w.defineFont(2 + variant % 2, 1, font).defineFontInfo(1 + variant % 2, 1, "Face", 0x24, 1, { 'a', 'b' });
    w.raw(73, std::vector<uint8_t> { 1, 0, 0x40, 2, 1, 0, 2, 0, 3, 0, 4, 0, 3, 0, 1 });
    w.raw(91, std::vector<uint8_t> { 9, 0, 0x05, 'F', 0, 1, 2 });
    w.defineShape(1, 2, square(10));
    qvx::ButtonRecord up;
    up.character = 2;
    w.defineButton2(3, true, { up }).defineVideoStream(4, 3, 16, 16, 1, 2).videoFrame(4, 7, std::vector<uint8_t> { 1 });
    w.exportAssets({ { 1, "Face" }, { 2, "Box" } }).importAssets2("lib.qvx", { { 5, "Other" } });
    w.enableTelemetry(std::vector<uint8_t>(32, 'd')).scriptLimits(200, 5);
    qvx::TagList inner;
    inner.showFrame();
    // The init action names sprite 6, so it follows that sprite's definition.
    w.defineSprite(6, inner).doInitAction(6, std::vector<uint8_t> { 8, 0 }).showFrame();
    w.placeObject(at(1, 3, 2, 0)).placeObject(at(2, 4, 2, 0)).showFrame().end();
    return w.movieBytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (int v = 0; v < 3; ++v) {
        // Version 10 legacy content with all bytes present at once; v sets the ticks, from 1 to 3.
        write(dir + "/placements-" + std::to_string(v), uint8_t(0x03 | 0x18 | v << 5), placements(v));
        // The same movies as TV3 content, where v picks the share that arrives first: a quarter, a
        // half or three quarters.
        write(dir + "/placements-tv3-" + std::to_string(v), uint8_t(0x07 | v << 3), placements(v));
        // v picks the version here, and 0x40 gives 3 ticks.
        write(dir + "/definitions-" + std::to_string(v), uint8_t(v | 0x18 | 0x40), definitions(v));
    }
    return 0;
}
