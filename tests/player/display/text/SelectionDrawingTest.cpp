// Selected glyphs of a static text drawn through the player's node drawer:
// each selected glyph's box, grown by 32 font units, is filled with the
// selection colour behind the glyphs, and the node's bounds take it in.

#include "tests/player/display/nodedraw/DrawTestSupport.h"
#include "tests/player/display/text/StaticTextMovies.h"

#include "player/display/list/GlyphSelection.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

TEST(StaticTextSelection, SelectedGlyphsAreHighlightedBehindTheirOutlinesAndWidenTheBounds)
{
    DrawFixture d;
    // Height 2048: two twips per font unit. 'A' at pen x 400 on the baseline
    // 2000 covers pixels x 20..80, y 20..120; the highlight grows that by
    // 64 twips (3.2 pixels).
    qvx::QvxWriter w(10, { 0, 6400, 0, 4800 }, 0x1800);
    w.defineFont(2, 1, boxFont());
    qvx::Text t = text({ run({ { 0, 1600 }, { 0, 1600 } }, 2000, 2048) });
    t.runs[0].x = 400;
    w.defineText(1, 2, t);
    w.placeObject(placedAt(1, 2)).showFrame().end();
    ASSERT_TRUE(d.show(w));
    SObject* node = childAtDepth(d.f.movies[0]->displayNode(), 1);
    ASSERT_NE(node, nullptr);
    const render::SRECT plain = node->getBounds(render::MATRIX());
    node->setGlyphsSelected(2, 0, 0, true);
    node->setGlyphSelectionColor(2, 0xffff0000u);
    const render::SRECT selected = node->getBounds(render::MATRIX());
    EXPECT_EQ(selected.xmin, std::min(plain.xmin, 400 - 64));
    EXPECT_EQ(selected.ymin, std::min(plain.ymin, 2000 - 1600 - 64));
    const Bytes ppm = d.render();
    ASSERT_FALSE(d.f.tree.player->contentAborted());
    auto at = [&](int x, int y) { return DrawFixture::pixel(ppm, 320, 240, x, y); };
    EXPECT_EQ(at(50, 70), 0x0000c8u) << "the glyph over its highlight";
    EXPECT_EQ(at(18, 70), 0xff0000u) << "the highlight's margin left of the glyph";
    EXPECT_EQ(at(50, 18), 0xff0000u) << "the margin above";
    EXPECT_EQ(at(14, 70), 0xffffffu) << "outside the margin";
    EXPECT_EQ(at(99, 70), 0xffffffu) << "the unselected glyph has none (its margin starts at 96.8)";
    EXPECT_EQ(at(130, 70), 0x0000c8u) << "the unselected glyph";
    node->clearGlyphSelection();
    const Bytes cleared = d.render();
    EXPECT_EQ(DrawFixture::pixel(cleared, 320, 240, 18, 70), 0xffffffu) << "cleared";
}

} // namespace
} // namespace coreplayer::test
