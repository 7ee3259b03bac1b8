// What a list drawn again after a render changed against the drawing kept
// at that render: the box of the moved segments (and of a subpath's implied
// closing segment), or nothing comparable.

#include "player/display/drawinglist/DrawingList.h"

#include "player/display/list/SObject.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace coreplayer::test {
namespace {

// Puts one display node on a timeline, so that its drawing list can be compared under real change
// bits. The GC root is emplaced only after nodes[0] is set, and spans the whole array.
struct Fixture : TreeFixture {
    Fixture() : TreeFixture({}, 10), timeline(10, true)
    {
        timeline.movieRoot = true;
        nodes[0] = SObject::create(gc, player);
        root.emplace(gc, nodes, sizeof nodes);
        node = nodes[0];
        node->setTimeline(&timeline, false);
    }
    // The timeline is a member and is destroyed after this body, so the node is detached first and
    // keeps no pointer to it.
    ~Fixture() { node->setTimeline(nullptr, false); }

    // Draws 'first', keeps it as rendered, then clears and draws 'second'
    // as frame code would, after the render cleared the node's change bits.
    std::optional<DrawingList::Change> redraw(const std::function<void(DrawingList&)>& first,
        const std::function<void(DrawingList&)>& second, const render::MATRIX& now = render::MATRIX())
    {
        DrawingList& list = node->ensureDrawingList();
        first(list);
        // The kept drawing is tied to the identity matrix, so a comparison succeeds only if 'now'
        // is the identity too.
        list.keepShown(render::MATRIX());
        // Cleared after the first drawing and before the second, so that the bits set from here on
        // belong to the redraw alone.
        node->clearFlags(SObject::kChangeBits);
        list.clear();
        second(list);
        return list.changeSinceShown(now);
    }

    TestTimeline timeline;
    SObject* nodes[1] = {};
    SObject* node = nullptr;
    std::optional<KKgc::GCRoot> root;
};

// Two open squares side by side, their fills implied closed: the first at
// x 0..1000, the second at 3000..4000; 'moved' shifts one corner.
void squares(DrawingList& l, int32_t firstCorner = 1000, int32_t secondStart = 3000, uint32_t colour = 0xff0000)
{
    l.beginFill(colour, 100, false);
    l.moveTo(0, 0);
    l.lineTo(1000, 0);
    // Moving this corner changes the two segments that meet in it: the one down from (1000, 0) and
    // the one on to (0, 1000).
    l.lineTo(1000, firstCorner);
    l.lineTo(0, 1000);
    // This moveTo ends the first square without a line back to (0, 0), so its closing edge exists
    // only by implication; endFill does the same for the second square.
    l.moveTo(secondStart, 0);
    l.lineTo(4000, 0);
    l.lineTo(4000, 1000);
    l.lineTo(3000, 1000);
    l.endFill();
}

void stroked(DrawingList& l, int32_t corner, double width, uint16_t flags)
{
    // The style is set before the fill so that both squares are stroked. The miter limit is in
    // 256ths, here 3.
    l.lineStyle(width, 0, 100, false, flags, 3 * 256);
    squares(l, corner);
}

TEST(DrawingChanges, TheBoxOfTheMovedSegmentsOrNothingComparable)
{
    // Twips; a twip of a pixel more all round (20), and the widest stroke
    // times its miter.
    struct Case {
        const char* name;
        std::function<void(DrawingList&)> first, second;
        // Without a value the two drawings cannot be compared; an empty rectangle means that they
        // can and that nothing moved.
        std::optional<render::SRECT> area;
        bool wholeRows = false;
    };
    const render::MATRIX identity;
    // Rectangles read xmin, xmax, ymin, ymax. The corner going from 1000 to 1400 touches x 0 to
    // 1000 and y 0 to 1400, and 20 all round gives -20, 1020, -20, 1420. Under a stroke of 2
    // pixels, 40 twips times miter 3 adds 120 more, so the margin is 140 and ymax 1540.
    const Case cases[] = {
        {"the same drawing", [](DrawingList& l) { squares(l); }, [](DrawingList& l) { squares(l); },
            render::SRECT::empty()},
        {"a corner moved: its two segments", [](DrawingList& l) { squares(l); }, [](DrawingList& l) { squares(l, 1400); },
            render::SRECT {-20, 1020, -20, 1420}},
        {"a subpath's start moved: its first and implied closing segments",
            [](DrawingList& l) { squares(l); }, [](DrawingList& l) { squares(l, 1000, 2600); },
            render::SRECT {2580, 4020, -20, 1020}},
        {"a stroke widens the box by its width times the miter",
            [](DrawingList& l) { stroked(l, 1000, 2, drawing::Style::kJoinMiter); },
            [](DrawingList& l) { stroked(l, 1400, 2, drawing::Style::kJoinMiter); },
            render::SRECT {-140, 1140, -140, 1540}},
        {"a gradient changes whole rows", [](DrawingList& l) {
             const uint32_t colours[2] = {0xff0000, 0x0000ff}, ratios[2] = {0, 255};
             double alphas[2] = {100, 100};
             l.beginGradientFill(1, 2, colours, alphas, ratios, render::MATRIX(), false, 0, false);
             l.moveTo(0, 0);
             l.lineTo(1000, 0);
             l.lineTo(1000, 1000);
             l.endFill();
         },
            [](DrawingList& l) {
                const uint32_t colours[2] = {0xff0000, 0x0000ff}, ratios[2] = {0, 255};
                double alphas[2] = {100, 100};
                l.beginGradientFill(1, 2, colours, alphas, ratios, render::MATRIX(), false, 0, false);
                l.moveTo(0, 0);
                l.lineTo(1000, 0);
                // This point is the last of the outline, so the moved segments are the line into
                // it and the implied one from (1000, 1200) back to (0, 0).
                l.lineTo(1000, 1200);
                l.endFill();
            },
            render::SRECT {-20, 1020, -20, 1220}, true},
        {"another colour", [](DrawingList& l) { squares(l); }, [](DrawingList& l) { squares(l, 1000, 3000, 0xff00); },
            std::nullopt},
        {"one more command", [](DrawingList& l) { squares(l); },
            [](DrawingList& l) {
                squares(l);
                l.lineTo(5, 5);
            },
            std::nullopt},
        {"one command less", [](DrawingList& l) { squares(l); }, [](DrawingList& l) { l.beginFill(0xff0000, 100, false); },
            std::nullopt},
        {"a stroke of its own width under any scale",
            [](DrawingList& l) { stroked(l, 1000, 2, drawing::Style::kScaleNone); },
            [](DrawingList& l) { stroked(l, 1400, 2, drawing::Style::kScaleNone); }, std::nullopt},
        {"a wider stroke", [](DrawingList& l) { stroked(l, 1000, 2, 0); }, [](DrawingList& l) { stroked(l, 1000, 3, 0); },
            std::nullopt},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that no kept drawing or change bit carries over from the
        // case before.
        Fixture f;
        const std::optional<DrawingList::Change> change = f.redraw(c.first, c.second);
        // Both sides must agree on having a value before either is dereferenced below.
        ASSERT_EQ(change.has_value(), c.area.has_value()) << c.name;
        if (!change)
            continue;
        EXPECT_EQ(change->area, *c.area) << c.name;
        EXPECT_EQ(change->wholeRows, c.wholeRows) << c.name;
    }
}

TEST(DrawingChanges, OnlyARedrawUnderTheSameMatrixCompares)
{
    auto moved = [](DrawingList& l) { squares(l, 1400); };
    auto plain = [](DrawingList& l) { squares(l); };
    {
        Fixture f;
        render::MATRIX shifted;
        // The drawing was kept under the identity, so a shift of 20 twips, one pixel, is enough to
        // rule the comparison out.
        shifted.tx = 20;
        EXPECT_FALSE(f.redraw(plain, moved, shifted)) << "the node moved on its surface";
    }
    {
        Fixture f;
        EXPECT_FALSE(f.redraw(plain, [&](DrawingList& l) {
            moved(l);
            // The redraw sets change bits of its own; an additional bit from another source means
            // that the moved segments no longer tell the whole change.
            f.node->modify(SObject::kChangedAlso);
        })) << "another change of the node after the redraw";
    }
    {
        Fixture f;
        EXPECT_FALSE(f.redraw(plain, [&](DrawingList& l) {
            // Here the foreign change comes first and the redraw follows, so the order of the two
            // must not hide it.
            f.node->modify(SObject::kChanged);
            moved(l);
        })) << "another change of the node before the redraw";
    }
    {
        Fixture f;
        DrawingList& list = f.node->ensureDrawingList();
        plain(list);
        // The change bits are cleared as after a render, but keepShown is left out, so there is no
        // earlier drawing to compare with.
        f.node->clearFlags(SObject::kChangeBits);
        list.clear();
        moved(list);
        EXPECT_FALSE(list.changeSinceShown(render::MATRIX())) << "nothing kept";
    }
    {
        Fixture f;
        const auto twice = f.redraw(plain, [&](DrawingList& l) {
            // Had this intermediate corner at 3000 been taken into account, the box would reach
            // down to 3020 instead of 1420.
            squares(l, 3000);
            l.clear();
            moved(l);
        });
        ASSERT_TRUE(twice);
        EXPECT_EQ(twice->area, (render::SRECT {-20, 1020, -20, 1420})) << "against what was rendered, not the drawing between";
    }
}

} // namespace
} // namespace coreplayer::test
