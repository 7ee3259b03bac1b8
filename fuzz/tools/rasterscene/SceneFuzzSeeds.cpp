// Writes the scene reader fuzzer's corpus: rasterscene_fuzz_seeds <dir>.
// Scenes from the random scene maker and a few built here (groups nested
// to the depth limit, gradients of each kind, strokes of every cap and
// join), all in the writer's own JSON; then each cut at its middle, and
// texts at and past the reader's limits.

#include "tools/rasterscene/RandomScene.h"
#include "tools/rasterscene/SceneWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace rasterscene;

// The stream is a temporary, so it flushes and closes at the end of the statement and the file is
// complete on return. An existing file of that name is replaced.
void write(const std::string& folder, const std::string& name, const std::string& text)
{
    std::ofstream(folder + "/" + name, std::ios::binary) << text;
}

// A closed path of one line, one curve and the closing segment, with its coordinates inside the
// square from (x, y) to (x + size, y + size): triangle(2, 2, 30) spans 2 to 32 both ways. Paint,
// stroke and blend keep their defaults for the caller to change.
Item triangle(double x, double y, double size)
{
    Item item;
    item.path = { { Segment::Kind::Move, x, y }, { Segment::Kind::Line, x + size, y },
                  { Segment::Kind::Quad, x, y + size, x + size, y + size }, { Segment::Kind::Close } };
    return item;
}

Scene painted()
{
    Scene scene;
    scene.width = 64;
    scene.height = 48;
    scene.hasBackground = true;
    scene.background = 0x80102030;
    Item linear = triangle(2, 2, 30);
    linear.paint.kind = Paint::Kind::Linear;
    linear.paint.geometry[0] = 0;
    linear.paint.geometry[2] = 40;
    linear.paint.stops = { { 0, 0xffff0000 }, { 128, 0x8000ff00 }, { 255, 0xff0000ff } };
    linear.paint.spread = 4;
    Item radial = triangle(20, 10, 25);
    radial.rule = 1;
    radial.blend = 3;
    radial.paint.kind = Paint::Kind::Radial;
    radial.paint.geometry[0] = 30;
    radial.paint.geometry[1] = 20;
    radial.paint.geometry[2] = 12;
    radial.paint.focal = -0.5;
    radial.paint.linearRGB = true;
    radial.paint.spread = 8;
    radial.paint.stops = { { 0, 0xffffffff }, { 255, 0x00000000 } };
    Item group;
    group.isGroup = true;
    group.blend = 2;
    // The group takes copies, so both items must be fully set up before this point.
    group.children = { linear, radial };
    scene.items = { group };
    const uint16_t styles[] = { 0, Stroke::kCapsNone | Stroke::kJoinBevel, Stroke::kCapsSquare | Stroke::kJoinMiter,
                                Stroke::kPixelHinting | Stroke::kNoClose };
    // The bound must match the number of entries in styles. The shapes start at x = 5, 17, 29 and
    // 41, so the last ends at 51, inside the width of 64; stroke widths run 0.5, 2.5, 4.5, 6.5 and
    // miter limits 1, 51, 101, 151.
    for (int i = 0; i < 4; ++i) {
        Item stroked = triangle(5 + 12 * i, 30, 10);
        // Odd entries are filled and stroked, even ones only stroked.
        stroked.filled = i % 2;
        stroked.stroked = true;
        stroked.stroke.width = 0.5 + i * 2;
        stroked.stroke.flags = styles[i];
        stroked.stroke.miterLimit = 1 + i * 50;
        scene.items.push_back(stroked);
    }
    return scene;
}

// Builds from the inside out: each pass wraps what exists so far in one more group, so the
// triangle ends up under exactly depth groups.
Scene nested(int depth)
{
    Scene scene;
    scene.width = 16;
    scene.height = 16;
    Item inner = triangle(1, 1, 8);
    for (int i = 0; i < depth; ++i) {
        Item group;
        group.isGroup = true;
        // Cycles through 1 to 15 and never gives 0: i = 14 gives 15, i = 15 gives 1 again.
        group.blend = uint8_t(1 + i % 15);
        group.children = { inner };
        inner = group;
    }
    scene.items = { inner };
    return scene;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rasterscene_fuzz_seeds <dir>\n");
        return 2;
    }
    // The directory must already exist, since opening a file stream creates none.
    const std::string folder = argv[1];
    std::vector<std::pair<std::string, std::string>> scenes = {
        { "random-small", writeScene(randomScene(32, 24, 3, 1, 4, 2)) },
        { "random-many", writeScene(randomScene(200, 100, 20, 7, 16, 1)) },
        { "random-16bit", writeScene(randomScene(40, 40, 6, 3, 1, 0)) },
        { "painted", writeScene(painted()) },
        { "nested-limit", writeScene(nested(Scene::kMaxDepth)) },
        { "nested-past-limit", writeScene(nested(Scene::kMaxDepth + 1)) },
    };
    for (const auto& [name, text] : scenes) {
        write(folder, name, text);
        // Half the length, rounded down, ends the text before its outermost object is closed.
        write(folder, name + "-cut", text.substr(0, text.size() / 2));
    }
    write(folder, "side-largest", R"({"width": 8192, "height": 1, "items": []})");
    write(folder, "side-too-large", R"({"width": 8193, "height": 1, "items": []})");
    std::string stops;
    // Positions run from 0 to 16 * 15 = 240, still within a byte, so the count of 17 is what
    // stands out.
    for (int i = 0; i < 17; ++i)
        stops += (i ? ", [" : "[") + std::to_string(i * 15) + ", \"#ff00ff00\"]";
    write(folder, "stops-too-many",
          R"({"width": 4, "height": 4, "items": [{"path": "M0 0 L4 0 L4 4 Z", "fill": {"linear": [0, 0, 4, 0], "stops": [)" + stops
              + "]}}]}");
    write(folder, "coordinate-too-far", R"({"width": 4, "height": 4, "items": [{"path": "M0 0 L100001 0 L0 4 Z", "fill": "#ff0000"}]})");
    write(folder, "blend-unknown", R"({"width": 4, "height": 4, "items": [{"group": "sideways", "items": []}]})");
    return 0;
}
