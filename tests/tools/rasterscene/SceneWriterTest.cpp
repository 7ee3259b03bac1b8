// writeScene against readScene: the text of a scene reads back as the same
// scene (its text again, and the same picture), strokes and groups included.

#include "tools/rasterscene/RandomScene.h"
#include "tools/rasterscene/ScenePainter.h"
#include "tools/rasterscene/SceneWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace rasterscene {
namespace {

// Writes scenes out as text, reads the text back and compares the result with the scene it came
// from. One scene is parsed from JSON that sets the stroke fields explicitly and nests a path in a
// group, the other comes from the random generator. Both go through the same loop, and the parsed
// one is then read back once more to check single fields.
TEST(SceneWriterTest, WrittenScenesReadBackAsTheSameScene)
{
    Scene strokes;
    std::string error;
    ASSERT_TRUE(readScene(R"({"width": 16, "height": 12, "background": "#ff204060", "items": [
        { "path": "M 1 1 L 9.5 4.25 Q 12 1 15 11 Z", "rule": "evenodd", "fill": "#80ff0000",
          "stroke": { "width": 2.5, "color": "#c000ff00", "caps": "square", "joins": "miter", "miterLimit": 1.5,
                      "pixelHinting": true, "noClose": true } },
        { "group": "add", "items": [ { "path": "M 0 0 L 8 0 L 8 8", "stroke": { "caps": "none", "joins": "bevel" } } ] } ] })",
        strokes, error)) << error;
    const Scene scenes[] = { strokes, randomScene(96, 64, 40, 7, 4, 2) };
    for (const Scene& scene : scenes) {
        const std::string text = writeScene(scene);
        Scene again;
        ASSERT_TRUE(readScene(text, again, error)) << error << "\n" << text;
        // Equal text alone proves little: a field the writer leaves out is missing from both
        // texts. The pixels below catch it if it shows.
        EXPECT_EQ(writeScene(again), text);
        EXPECT_EQ(paintScene(again).pixels, paintScene(scene).pixels);
    }
    Scene again;
    ASSERT_TRUE(readScene(writeScene(strokes), again, error));
    // Stops here on a wrong count, because the lines below index both items.
    ASSERT_EQ(again.items.size(), 2u);
    EXPECT_EQ(again.items[0].stroke.flags, strokes.items[0].stroke.flags);
    EXPECT_EQ(again.items[0].rule, 1);
    EXPECT_TRUE(again.items[1].isGroup);
    EXPECT_EQ(again.items[1].blend, 8);
    EXPECT_EQ(again.background, 0xff204060u);
}

} // namespace
} // namespace rasterscene
