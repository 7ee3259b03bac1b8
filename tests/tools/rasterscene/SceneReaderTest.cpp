// The scene reader: a full scene read back field by field, strokes, and every kind of
// bad input refused with its message.

#include "tools/rasterscene/Scene.h"

#include <gtest/gtest.h>

#include <string>

namespace rasterscene {
namespace {

// Feeds JSON text to readScene and checks either the Scene it fills or the error text it gives.
// The accepting tests compare parsed names with the numeric codes the Scene stores, and check the
// values used when a key is absent. The refusing test runs a table of bad scenes, then returns to
// accepted ones to fix the exact limit on group depth, with nested building the deep texts.
// Success is asserted before items are indexed, because a failed read may leave nothing to index.
TEST(SceneReaderTest, ReadsEveryField)
{
    // The two inner paths end in "5Z" with no space, so a command letter may directly follow a
    // number. The coordinates after a command may also stand apart from it, as in "M 1 2".
    const std::string text = R"({
        "width": 40, "height": 30, "format": 0, "antialias": 16, "workers": 3,
        "contentVersion": 9, "background": "#80102030",
        "items": [
            { "path": "M 1 2 L 10.5 2 Q 12 8 3 9 Z", "rule": "evenodd", "fill": "#ff0000" },
            { "group": "multiply", "items": [
                { "path": "M0 0 L5 0 L5 5Z", "blend": "screen",
                  "fill": { "radial": [20, 15, 10], "focal": -0.5, "spread": "reflect",
                            "interpolation": "linearRGB", "stops": [[0, "#ff000000"], [255, "#7fffffff"]] } },
                { "path": "M0 0 L5 0 L5 5Z",
                  "fill": { "linear": [0, 0, 40, 0], "stops": [[128, "#00ff00"]], "spread": "repeat" } }
            ] }
        ] })";
    Scene scene;
    std::string error;
    ASSERT_TRUE(readScene(text, scene, error)) << error;
    EXPECT_EQ(scene.width, 40);
    EXPECT_EQ(scene.height, 30);
    EXPECT_EQ(scene.format, 0);
    EXPECT_EQ(scene.antialias, 16);
    EXPECT_EQ(scene.workers, 3);
    EXPECT_EQ(scene.contentVersion, 9);
    EXPECT_TRUE(scene.hasBackground);
    // Eight hex digits carry alpha first, so 80 is the alpha here. Six digits, as in the shape's
    // "#ff0000", get alpha ff.
    EXPECT_EQ(scene.background, 0x80102030u);
    ASSERT_EQ(scene.items.size(), 2u);

    const Item& shape = scene.items[0];
    EXPECT_FALSE(shape.isGroup);
    // "evenodd" is stored as 1. A shape that names no rule gets 2, as the first child of the group
    // shows below.
    EXPECT_EQ(shape.rule, 1);
    EXPECT_EQ(shape.paint.kind, Paint::Kind::Solid);
    EXPECT_EQ(shape.paint.color, 0xffff0000u);
    ASSERT_EQ(shape.path.size(), 4u);
    EXPECT_EQ(shape.path[0].kind, Segment::Kind::Move);
    EXPECT_EQ(shape.path[1].kind, Segment::Kind::Line);
    // Exact comparison of doubles holds because 10.5, like the -0.5, 2.5 and 1.5 used elsewhere,
    // has an exact binary form.
    EXPECT_EQ(shape.path[1].x, 10.5);
    EXPECT_EQ(shape.path[2].kind, Segment::Kind::Quad);
    EXPECT_EQ(shape.path[2].cx, 12);
    EXPECT_EQ(shape.path[2].cy, 8);
    EXPECT_EQ(shape.path[2].x, 3);
    EXPECT_EQ(shape.path[2].y, 9);
    EXPECT_EQ(shape.path[3].kind, Segment::Kind::Close);

    const Item& group = scene.items[1];
    EXPECT_TRUE(group.isGroup);
    // A group's blend mode is the value of its "group" key, while a shape gives its own under
    // "blend"; both are stored in the same field, multiply as 3 and screen as 4.
    EXPECT_EQ(group.blend, 3);
    ASSERT_EQ(group.children.size(), 2u);
    const Paint& radial = group.children[0].paint;
    EXPECT_EQ(group.children[0].blend, 4);
    EXPECT_EQ(group.children[0].rule, 2);
    EXPECT_EQ(radial.kind, Paint::Kind::Radial);
    // The geometry keeps the order of the JSON array. Its third number is the radius for a radial
    // gradient, and for the linear one below it is the 40 of [0, 0, 40, 0].
    EXPECT_EQ(radial.geometry[2], 10);
    EXPECT_EQ(radial.focal, -0.5);
    EXPECT_EQ(radial.spread, 4);
    EXPECT_TRUE(radial.linearRGB);
    ASSERT_EQ(radial.stops.size(), 2u);
    EXPECT_EQ(radial.stops[1].ratio, 255);
    EXPECT_EQ(radial.stops[1].color, 0x7fffffffu);
    const Paint& linear = group.children[1].paint;
    EXPECT_EQ(linear.kind, Paint::Kind::Linear);
    EXPECT_EQ(linear.geometry[2], 40);
    EXPECT_EQ(linear.spread, 8);
    // A single stop is enough for a gradient, and its six-digit colour is made opaque in the same
    // way as a solid fill.
    EXPECT_EQ(linear.stops[0].color, 0xff00ff00u);
}

TEST(SceneReaderTest, DefaultsAreATransparentTargetAtSizeFour)
{
    Scene scene;
    std::string error;
    // Width and height alone make a valid scene: a missing "items" gives an empty list and no
    // error. hasBackground tells a scene without a background from one whose background colour is
    // 0.
    ASSERT_TRUE(readScene(R"({"width": 2, "height": 3})", scene, error)) << error;
    EXPECT_EQ(scene.format, 2);
    EXPECT_EQ(scene.antialias, 4);
    EXPECT_EQ(scene.workers, 0);
    EXPECT_FALSE(scene.hasBackground);
    EXPECT_TRUE(scene.items.empty());
}

TEST(SceneReaderTest, ReadsStrokesIntoTheLineStyleWord)
{
    const std::string text = R"({"width": 8, "height": 8, "items": [
        { "path": "M 0 0 L 4 4", "stroke": { "width": 2.5, "color": "#80ff0000", "caps": "square",
                                             "joins": "miter", "miterLimit": 1.5, "pixelHinting": true,
                                             "noClose": true } },
        { "path": "M 0 0 L 4 4", "fill": "#00ff00", "stroke": { "caps": "none", "joins": "bevel" } },
        { "path": "M 0 0 L 4 4", "stroke": {} } ] })";
    Scene scene;
    std::string error;
    ASSERT_TRUE(readScene(text, scene, error)) << error;
    ASSERT_EQ(scene.items.size(), 3u);
    const Item& full = scene.items[0];
    // Stroke and fill are recorded separately, so a path with a stroke and no "fill" is not
    // filled.
    EXPECT_TRUE(full.stroked);
    EXPECT_FALSE(full.filled);
    EXPECT_EQ(full.stroke.width, 2.5);
    EXPECT_EQ(full.stroke.color, 0x80ff0000u);
    EXPECT_EQ(full.stroke.miterLimit, 1.5);
    // Square start and end caps, miter joins, pixel hinting, no close.
    EXPECT_EQ(full.stroke.flags, 0x80 | 0x200 | 0x20 | 0x1 | 0x400);
    const Item& filled = scene.items[1];
    EXPECT_TRUE(filled.filled);
    EXPECT_EQ(filled.paint.color, 0xff00ff00u);
    // One "caps" word sets two bits, one for the start and one for the end: "none" gives 0x40 and
    // 0x100. With 0x10 for bevel joins the word is 0x150.
    EXPECT_EQ(filled.stroke.flags, 0x40 | 0x100 | 0x10);
    const Item& plain = scene.items[2];
    // An empty stroke object is still valid and gives a 1-wide opaque black line. A flags word of
    // 0 is therefore the default caps and joins, with hinting off and closing on.
    EXPECT_EQ(plain.stroke.width, 1);
    EXPECT_EQ(plain.stroke.color, 0xff000000u);
    EXPECT_EQ(plain.stroke.miterLimit, 3);
    EXPECT_EQ(plain.stroke.flags, 0);
}

// 'depth' groups, one inside the other, around 'inner' (items' text).
std::string nested(int depth, const std::string& inner = "")
{
    // Openers, then 'inner', then as many closers keep the brackets balanced. With depth 1 and no
    // 'inner' the result holds one group whose "items" is an empty array, which the reader
    // accepts.
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += R"({"group": "layer", "items": [)";
    s += inner;
    for (int i = 0; i < depth; ++i)
        s += "]}";
    return R"({"width": 4, "height": 4, "items": [)" + s + "]}";
}

TEST(SceneReaderTest, RefusesBadScenesWithAMessage)
{
    // The two depths lie on either side of the limit: kMaxDepth groups are read and one more is
    // refused. If the reader's count shifts by one, one of the two checks fails.
    const std::string deep = nested(Scene::kMaxDepth + 1);
    const std::string shallow = nested(Scene::kMaxDepth);
    // A shape inside the deepest group is no group; a blend mode of its own
    // makes it one.
    const std::string shapeInDeepest = nested(Scene::kMaxDepth, R"({"path": "M0 0 L4 0 L4 4 Z", "fill": "#ff0000"})");
    const std::string blendInDeepest = nested(Scene::kMaxDepth, R"({"path": "M0 0 L4 0 L4 4 Z", "blend": "screen"})");
    struct Case {
        // Owns its text because the nested scenes are built at run time, unlike the literals in
        // the table.
        std::string text;
        const char* message;   // part of the error
    };
    // Several values sit next to accepted ones: ratio 256 is one above the 255 read earlier, and
    // format 3 is one above the default 2. "M nan 2" must fail as out of range, not as a missing
    // number. NaN compares false with both bounds, so a check that merely looks for values below
    // or above them would let it through.
    const Case cases[] = {
        { "", "JSON:" },
        { "{\"width\": 4,", "JSON:" },
        { "[1, 2]", "a scene must be an object" },
        { R"({"width": 0, "height": 4})", "\"width\" is out of range" },
        { R"({"width": 4, "height": 8193})", "\"height\" is out of range" },
        { R"({"width": 4.5, "height": 4})", "\"width\" must be an integer" },
        { R"({"width": 4, "height": 4, "antialias": 3})", "antialias" },
        { R"({"width": 4, "height": 4, "format": 3})", "\"format\" is out of range" },
        { R"({"width": 4, "height": 4, "background": "red"})", "bad colour" },
        { R"({"width": 4, "height": 4, "background": "#12345g"})", "bad colour" },
        { R"({"width": 4, "height": 4, "items": {}})", "\"items\" must be an array" },
        { R"({"width": 4, "height": 4, "items": [3]})", "an item must be an object" },
        { R"({"width": 4, "height": 4, "items": [{}]})", "a shape needs a \"path\"" },
        { R"({"width": 4, "height": 4, "items": [{"path": "L 1 1"}]})", "a path must start with M" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 1"}]})", "a path number was expected" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 1 2 C 3 4"}]})", "unknown path command 'C'" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 1e9 2"}]})", "a path coordinate is out of range" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M nan 2"}]})", "a path coordinate is out of range" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "rule": "winding"}]})", "unknown rule" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "blend": "burn"}]})", "unknown blend mode \"burn\"" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "fill": 7}]})", "\"fill\" must be" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "fill": {"stops": [[0, "#fff"]]}}]})",
            "a gradient needs \"linear\" or \"radial\"" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "fill": {"linear": [0, 0, 1], "stops": [[0, "#ffffff"]]}}]})",
            "\"linear\" needs 4 numbers" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "fill": {"radial": [0, 0, 0], "stops": [[0, "#ffffff"]]}}]})",
            "positive radius" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "fill": {"radial": [0, 0, 2], "focal": 1.5, "stops": [[0, "#ffffff"]]}}]})",
            "\"focal\" must lie in -1..1" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "fill": {"linear": [0, 0, 1, 1], "stops": []}}]})",
            "1 to 16 \"stops\"" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "fill": {"linear": [0, 0, 1, 1], "stops": [[256, "#ffffff"]]}}]})",
            "a stop is" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "fill": {"linear": [0, 0, 1, 1], "stops": [[0, "#ffffff"]], "spread": "mirror"}}]})",
            "unknown spread" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "fill": {"linear": [0, 0, 1, 1], "stops": [[0, "#ffffff"]], "interpolation": "hsl"}}]})",
            "unknown interpolation" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "stroke": 3}]})", "\"stroke\" must be an object" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "stroke": {"width": 0}}]})", "a stroke width" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "stroke": {"width": 256}}]})", "a stroke width" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "stroke": {"miterLimit": 0.5}}]})",
            "\"miterLimit\" must lie in 1..255" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "stroke": {"caps": "butt"}}]})", "bad \"caps\"" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "stroke": {"joins": 1}}]})", "bad \"joins\"" },
        { R"({"width": 4, "height": 4, "items": [{"path": "M 0 0", "stroke": {"noClose": 1}}]})",
            "\"noClose\" must be true or false" },
        { R"({"width": 4, "height": 4, "items": [{"group": "normal"}]})", "a group needs \"items\"" },
        { deep, "groups are nested too deeply" },
        { blendInDeepest, "groups are nested too deeply" },
    };
    for (const Case& c : cases) {
        // A new Scene and error for each case keep a message left by the previous case from
        // satisfying this one. The checks are EXPECT, so one failure does not hide the later
        // cases.
        Scene scene;
        std::string error;
        EXPECT_FALSE(readScene(c.text, scene, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  gave: " << error;
    }
    Scene scene;
    std::string error;
    EXPECT_TRUE(readScene(shallow, scene, error)) << error;
    // Reads into the Scene that already holds the shallow groups, so readScene has to replace the
    // old items. If it appended, items.at(0) would still be the shallow tree, and the walk below
    // would throw at its empty innermost group.
    ASSERT_TRUE(readScene(shapeInDeepest, scene, error)) << error;
    const Item* item = &scene.items.at(0);
    // Each step checks a group and moves to its first child, so after kMaxDepth steps 'item' is
    // the shape itself. at() throws on a missing child, where operator[] would read out of bounds.
    for (int i = 0; i < Scene::kMaxDepth; ++i) {
        ASSERT_TRUE(item->isGroup);
        item = &item->children.at(0);
    }
    EXPECT_FALSE(item->isGroup);
    // M, two L and Z give four segments, which shows that the innermost shape was parsed and not
    // just counted.
    EXPECT_EQ(item->path.size(), 4u);
}

} // namespace
} // namespace rasterscene
