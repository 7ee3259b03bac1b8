// Mirror regions through movie code: the regions a line gets for elements
// with event mirrors, merged over touching atoms and split at gaps, their
// chains across lines, groups' regions before their elements', and the
// element getter once the line is invalid.

#include "tests/text/script/LineRun.h"
#include "scriptblocks/player/ids/EventDispatcherIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

class MirrorRun : public LineRun {
public:
    Atom dispatcher() { return keep(make(classes::EventDispatcher::id)); }
    Atom mirrored(const char* s, Atom f, Atom mirror)
    {
        Atom e = textElement(s, f);
        EXPECT_EQ(put(e, "eventMirror", mirror), "");
        return e;
    }
    int32_t regionCount(Atom line)
    {
        Atom regions = read(line, "mirrorRegions");
        return regions == kNullObjectAtom ? 0 : int32_t(num(regions, "length"));
    }
    Atom region(Atom line, int32_t i) { return bound.call("get", {read(line, "mirrorRegions"), integer(i)}); }
};

TEST(MirrorRegions, AnElementOverTwoLinesHasLinkedRegions)
{
    MirrorRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 12);
        Atom mirror = run.dispatcher();
        Atom spanning = run.mirrored("mirrored words run on", f, mirror);
        Atom b = run.block(run.group({run.textElement("Plain words first ", f), spanning}));
        const std::vector<Atom> lines = run.lines(b, 100);
        ASSERT_GE(lines.size(), 3u);
        // The first line holds only plain text; every later one shows part
        // of the element and has one region, chained to the one before.
        EXPECT_EQ(run.regionCount(lines[0]), 0);
        std::vector<Atom> regions;
        for (size_t i = 1; i < lines.size(); ++i) {
            ASSERT_EQ(run.regionCount(lines[i]), 1) << i;
            regions.push_back(run.region(lines[i], 0));
            EXPECT_EQ(run.read(regions.back(), "textLine"), lines[i]);
            EXPECT_EQ(run.read(regions.back(), "mirror"), mirror);
            EXPECT_EQ(run.read(regions.back(), "element"), spanning);
        }
        EXPECT_EQ(run.read(regions.front(), "previousRegion"), kNullObjectAtom);
        EXPECT_EQ(run.read(regions.back(), "nextRegion"), kNullObjectAtom);
        for (size_t i = 1; i < regions.size(); ++i) {
            EXPECT_EQ(run.read(regions[i - 1], "nextRegion"), regions[i]);
            EXPECT_EQ(run.read(regions[i], "previousRegion"), regions[i - 1]);
        }
        EXPECT_EQ(run.result(lines[1], "getMirrorRegion", {mirror}), regions[0]);
        EXPECT_EQ(run.result(lines[1], "getMirrorRegion", {run.dispatcher()}), kNullObjectAtom);

        // A region covers its line's atoms of the element, as high as the line.
        Atom bounds = run.read(regions[0], "bounds");
        Atom firstAtom = run.result(lines[1], "getAtomBounds", {run.integer(0)});
        EXPECT_EQ(run.num(bounds, "x"), run.num(firstAtom, "x"));
        EXPECT_EQ(run.num(bounds, "height"), run.num(lines[1], "ascent") + run.num(lines[1], "descent"));
        EXPECT_GE(run.num(bounds, "x") + run.num(bounds, "width"), run.num(lines[1], "textWidth") - 0.01);

        // Once a line is invalid its regions no longer give the element.
        EXPECT_EQ(run.put(lines[1], "validity", run.text("invalid")), "");
        Thrown thrown = run.bound.raisedBy([&] { run.read(regions[0], "element"); });
        EXPECT_TRUE(thrown.raised);
        EXPECT_EQ(thrown.id, 2160);
        EXPECT_EQ(run.read(regions[1], "element"), spanning);
    });
}

TEST(MirrorRegions, TouchingAtomsMergeAndGapsSplit)
{
    MirrorRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 12);
        // Two words in one element: one region. A tab between them leaves
        // a gap of more than a tenth of a pixel only when the tab's own
        // atom is not the element's: here it is another element's.
        Atom mirror = run.dispatcher();
        Atom joined = run.block(run.mirrored("ab cd", f, mirror));
        Atom l = run.line(joined, kNullObjectAtom, 500);
        ASSERT_NE(l, kNullObjectAtom);
        EXPECT_EQ(run.regionCount(l), 1);

        Atom tab = run.textElement("\t", f);
        Atom split = run.block(run.group({run.mirrored("ab", f, mirror), tab, run.mirrored("cd", f, mirror)}));
        Atom sl = run.line(split, kNullObjectAtom, 500);
        ASSERT_NE(sl, kNullObjectAtom);
        ASSERT_EQ(run.regionCount(sl), 2);
        Atom left = run.read(run.region(sl, 0), "bounds");
        Atom right = run.read(run.region(sl, 1), "bounds");
        EXPECT_GT(run.num(right, "x") - (run.num(left, "x") + run.num(left, "width")), 0.1);

        // A group with a mirror gets its region first, then the element its own.
        Atom groupMirror = run.dispatcher();
        Atom inner = run.mirrored("xy", f, mirror);
        Atom g = run.group({inner});
        EXPECT_EQ(run.put(g, "eventMirror", groupMirror), "");
        Atom gl = run.line(run.block(g), kNullObjectAtom, 500);
        ASSERT_EQ(run.regionCount(gl), 2);
        EXPECT_EQ(run.read(run.region(gl, 0), "mirror"), groupMirror);
        EXPECT_EQ(run.read(run.region(gl, 0), "element"), g);
        EXPECT_EQ(run.read(run.region(gl, 1), "mirror"), mirror);
        EXPECT_EQ(run.read(run.region(gl, 1), "element"), inner);

        // Without any mirror a line has no regions.
        Atom none = run.line(run.block(run.textElement("ab", f)), kNullObjectAtom, 500);
        EXPECT_EQ(run.read(none, "mirrorRegions"), kNullObjectAtom);
    });
}

} // namespace
} // namespace coreplayer::test
