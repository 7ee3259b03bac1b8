// A shape node given a drawing list is drawn from the list, not from its
// records, through the node drawer's content seam (painted in bands by the
// render workers), and its bounds are the list's.

#include "player/display/nodedraw/DrawingListContent.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/list/SObject.h"
#include "tests/player/display/nodedraw/StageScene.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

// Loads the same movie twice, first without a drawing list as the control run. The list paints to
// the right of and below the record square, so three sampled pixels tell which source was drawn.
TEST(DrawingListContent, AShapeWithADrawingListDrawsTheListInsteadOfItsRecords)
{
    // In twips, 20 to a pixel: the square covers pixels 0 to 50 both ways.
    const std::vector<PathOp> square { { 'M', 0, 0 }, { 'L', 1000, 0 }, { 'L', 1000, 1000 }, { 'L', 0, 1000 },
        { 'L', 0, 0 } };
    qvx::QvxWriter w(10, { 0, 6400, 0, 4800 }, 0x1800);
    qvx::StyleArrays styles;
    styles.fills = { qvx::FillStyle::solid({ 255, 0, 0, 255 }) };
    defineShapeTag(w, 32, 1, boundsOf(square), qvx::shapeBody(3, styles, recordsOf(square, 1)));
    w.placeObject(placed(1, 1)).showFrame().end();

    for (bool withList : { false, true }) {
        SCOPED_TRACE(withList);
        DrawFixture d;
        DrawingListContent content;
        d.drawer.setContentSeam(&content);
        ASSERT_TRUE(d.show(w));
        SObject* shape = d.root()->firstChild()->firstChild();
        ASSERT_TRUE(shape);
        if (withList) {
            DrawingList& l = shape->ensureDrawingList();
            // The fill lies at 2000 to 3000 twips, pixels 100 to 150, where the records paint
            // nothing.
            l.beginFill(0x0000ff, 100, false);
            l.moveTo(2000, 0);
            l.lineTo(3000, 0);
            l.lineTo(3000, 1000);
            l.lineTo(2000, 1000);
            l.endFill();
            // The stroke is 2 pixels wide, so it reaches 20 twips past its path. With strokes
            // counted, the bounds grow to -20, 3020 and 2020, while the top stays 0 because only
            // the unstroked fill reaches it.
            l.lineStyle(2, 0x00ff00, 100, false, 0, 0);
            l.moveTo(0, 2000);
            l.lineTo(3000, 2000);
            EXPECT_EQ(shape->getLocalBounds(false).r, (render::SRECT { 0, 3000, 0, 2000 }));
            EXPECT_EQ(shape->getLocalBounds(true).r, (render::SRECT { -20, 3020, 0, 2020 }));
        }
        const Bytes screen = d.render();
        const uint32_t records = DrawFixture::pixel(screen, 320, 240, 25, 25);
        const uint32_t fill = DrawFixture::pixel(screen, 320, 240, 125, 25);
        // Pixel row 100 spans twips 2000 to 2020, which is the lower half of the stroke and so
        // fully covered.
        const uint32_t stroke = DrawFixture::pixel(screen, 320, 240, 75, 100);
        EXPECT_EQ(records, withList ? 0xffffffu : 0xff0000u);
        EXPECT_EQ(fill, withList ? 0x0000ffu : 0xffffffu);
        EXPECT_EQ(stroke, withList ? 0x00ff00u : 0xffffffu);
    }
}

} // namespace
} // namespace coreplayer::test
