// MovieClip and SimpleButton as a movie's code sees them: writer-made
// movies whose document classes (the cliptest block) drive their timelines
// and write what they see, in a player session ticked by nothing but the
// player.

#include "tests/player/session/SessionRun.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/BitWriter.h"
#include "tools/qvx/QvxWriter.h"
#include "tools/qvx/RecordEncoding.h"
#include "tools/qvx/ShapeBodies.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

using qvx::Placement;
using qvx::TagList;

// The cliptest block by its identifier.
qvx::CompiledBlockId clipBlock()
{
    qvx::CompiledBlockId id;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, id.size(), id.begin());
    return id;
}

// Runs 'movie' for 'frames' ticks; the console lines of its code ("vm: "
// stripped), and the construct lines; 'started' is whether the player
// started the movie.
std::vector<std::string> runLines(const std::vector<uint8_t>& movie, int frames, std::vector<std::string>* constructs = nullptr,
                                  bool* started = nullptr)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    test::SessionRun run(movie, !started);
    run.ticks(frames);
    if (started)
        *started = run.session().movie().started();
    if (constructs)
        for (const std::string& name : run.session().constructedClasses())
            constructs->push_back("construct: " + name);
    return run.lines;
}

Placement placed(uint16_t depth, uint16_t character, const char* name)
{
    Placement p;
    p.depth = depth;
    p.character = character;
    p.name = name;
    return p;
}

qvx::ButtonRecord record(uint8_t states, uint16_t character, uint16_t depth)
{
    qvx::ButtonRecord r;
    r.states = states;
    r.character = character;
    r.depth = depth;
    return r;
}

qvx::Shape square(int32_t size)
{
    qvx::Shape s;
    s.bounds = {0, size, 0, size};
    return s;
}

// Scene A: frames 1-10, scene B: frames 11-20. Labels: "intro" on frame 3,
// "dup" on frames 5 and 17, "mid" on frame 15. A one-frame sprite named
// "single" is placed on frame 1.
std::vector<uint8_t> seekMovie()
{
    qvx::QvxWriter w(13, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    w.sceneAndFrameLabelData({{0, "A"}, {10, "B"}}, {{2, "intro"}, {4, "dup"}, {14, "mid"}, {16, "dup"}});
    TagList sprite;
    sprite.showFrame();
    w.defineSprite(2, sprite);
    w.placeObject(placed(1, 2, "single"));
    w.doTvxReference(clipBlock());
    w.symbolClass({{0, "SeekRoot"}});
    for (int f = 0; f < 20; ++f) {
        const char* label = f == 2 ? "intro" : f == 4 || f == 16 ? "dup" : f == 14 ? "mid" : nullptr;
        if (label)
            w.frameLabel(label);
        w.showFrame();
    }
    w.end();
    return w.finish();
}

TEST(SessionTimelineClips, TheSeekTableOverTwoScenesAndTheirLabels)
{
    std::vector<std::string> constructs;
    const std::vector<std::string> lines = runLines(seekMovie(), 2, &constructs);
    const std::vector<std::string> expected = {
        "gotoAndStop(\"5\") -> frame=4 current=5 scene=A playing=false",
        "gotoAndStop(5) -> frame=4 current=5 scene=A playing=false",
        "gotoAndStop(\"intro\") -> frame=2 current=3 scene=A playing=false",
        // A label is looked for in the current scene only.
        "gotoAndStop(\"dup\") -> frame=4 current=5 scene=A playing=false",
        "gotoAndPlay(3, \"B\") -> frame=12 current=3 scene=B playing=true",
        "gotoAndStop(\"dup\") -> frame=16 current=7 scene=B playing=false",
        "gotoAndStop(\"mid\", \"A\") -> ArgumentError #2109",
        "gotoAndStop(\"nolabel\") -> ArgumentError #2109",
        "gotoAndStop(1, \"C\") -> ArgumentError #2108",
        // A decimal string is a frame of the current scene.
        "gotoAndStop(\"07\") -> frame=16 current=7 scene=B playing=false",
        "prevFrame() -> frame=15 current=6 scene=B playing=false",
        "nextFrame() -> frame=16 current=7 scene=B playing=false",
        "prevScene() -> frame=0 current=1 scene=A playing=true",
        // On the first scene: its own first frame.
        "prevScene() -> frame=0 current=1 scene=A playing=true",
        "nextScene() -> frame=10 current=1 scene=B playing=true",
        // On the last scene: its own first frame.
        "nextScene() -> frame=10 current=1 scene=B playing=true",
        "gotoAndStop(-3, \"A\") -> frame=0 current=1 scene=A playing=false",
        "label=mid frameLabel=mid labels=mid@5,dup@7",
        "label=mid frameLabel=null",
        "scenes A:10:intro@3,dup@5 B:10:mid@5,dup@7",
        "single [object MovieClip] frames=1 playing=false",
    };
    EXPECT_EQ(lines, expected);
    // The document class is constructed once.
    EXPECT_EQ(constructs, std::vector<std::string> {"construct: SeekRoot"});
}

// Frames 1-6 with scripts on frames 1, 2, 3 and 5; a one-frame clip of
// class PlacedClip (a script on its frame) is placed on frame 2.
std::vector<uint8_t> scriptMovie()
{
    qvx::QvxWriter w(13, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    TagList sprite;
    sprite.showFrame();
    w.defineSprite(3, sprite);
    w.doTvxReference(clipBlock());
    w.symbolClass({{3, "PlacedClip"}, {0, "ScriptRoot"}});
    w.showFrame();
    w.placeObject(placed(1, 3, "placed"));
    for (int f = 1; f < 6; ++f)
        w.showFrame();
    w.end();
    return w.finish();
}

TEST(SessionTimelineClips, FrameScriptsRunOnTheirFramesAndGotosWaitForThemToReturn)
{
    std::vector<std::string> constructs;
    const std::vector<std::string> lines = runLines(scriptMovie(), 6, &constructs);
    const std::vector<std::string> expected = {
        "addFrameScript(1 argument) -> ArgumentError #2001",
        "addFrameScript(3 arguments) -> ArgumentError #2001",
        "ScriptRoot constructed",
        "script0 frame=0 current=1 scene= playing=false",
        // The clip placed on frame 2 is constructed and named on its parent
        // before the frame scripts run, parents before children: its first
        // frame's script runs in the same tick.
        "script1 frame=1 current=2 scene= playing=false placed=[object PlacedClip]",
        "placed first frame frame=0 current=1 scene= playing=false name=placed",
        "script2 frame=2 current=3 scene= playing=false visit=1",
        // The goto waits for the script to return ...
        "script2 asked for 5: frame=2 current=3 scene= playing=false",
        // ... then frame 5 runs its script, whose goto back to 3 replays
        // frames 1 and 2 without their scripts.
        "script4 frame=4 current=5 scene= playing=false",
        "script2 frame=2 current=3 scene= playing=false visit=2",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(constructs, std::vector<std::string> {"construct: ScriptRoot"});
}

// Button 10 (DefineButton2): up shows shape 1, over shapes 2 and 5 (depths
// 2 and 1), down shape 3, hit shape 4, and a record of its own id. Button 11
// (DefineButton) has only an up record. A morph shape is placed beside them.
std::vector<uint8_t> buttonMovie()
{
    qvx::QvxWriter w(13, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    for (uint16_t id : {1, 2, 3, 4, 5})
        w.defineShape(1, id, square(200 * id));
    w.defineButton2(10, false,
                    {record(1, 1, 1), record(2, 2, 2),
                     record(2, 5, 1), record(4, 3, 1),
                     record(8, 4, 1), record(15, 10, 3)});
    w.defineButton(11, {record(1, 1, 1)});
    w.placeObject(placed(1, 10, "button"));
    w.placeObject(placed(2, 11, "plain"));
    w.defineMorphShape(1, 12, {0, 100, 0, 100}, {0, 400, 0, 400}, qvx::morphBody(qvx::MorphBody(), false));
    w.placeObject(placed(3, 12, "morph"));
    w.doTvxReference(clipBlock());
    w.symbolClass({{0, "ButtonRoot"}});
    w.showFrame();
    w.end();
    return w.finish();
}

TEST(SessionTimelineClips, ButtonsShowTheirStateObjectsAsTheirModeChangesAndMorphShapesGetTheirClass)
{
    const std::vector<std::string> lines = runLines(buttonMovie(), 1);
    const std::vector<std::string> expected = {
        "button [object SimpleButton] up=[object Shape] down=[object Shape]",
        "mode 1 shows 1",
        // Several records make a Sprite of their objects in depth order.
        "mode 2 shows sprite[5,2]",
        "mode 3 shows 3",
        "mode 4 shows sprite[5,2]",
        "mode 1 shows 1",
        "over set in mode 4 shows 65528",
        "hit set in mode 4 shows 65528",
        "plain down=[object Sprite] children=0",
        "sound volume=99 leftToLeft=100 leftToRight=-50 rightToRight=25 reads volume=0.99 leftToRight=-0.5",
        "sound null -> TypeError #2007",
        "morph [object MorphShape]",
    };
    EXPECT_EQ(lines, expected);
}

// One node of each character type on the root's first frame of two, the
// sprite "outer" (class OuterClip) holding "inner" (InnerClip), and a sprite
// bound to NotDisplay, which is no display object.
std::vector<uint8_t> phaseMovie(const char* documentClass)
{
    qvx::QvxWriter w(13, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    w.defineShape(1, 1, square(200));
    TagList empty;
    empty.showFrame();
    w.defineSprite(2, empty);
    TagList outer;
    outer.placeObject(placed(1, 2, "inner")).showFrame();
    w.defineSprite(3, outer);
    w.defineSprite(4, empty);
    w.defineSprite(5, empty);
    w.defineButton2(10, false, {record(1, 1, 1)});
    qvx::Text staticText;
    staticText.bounds = {0, 100, 0, 100};
    w.defineText(1, 11, staticText);
    qvx::LosslessBitmap bitmap;
    bitmap.width = 2;
    bitmap.height = 2;
    bitmap.rows.assign(16, 0xff);
    w.defineBitsLossless(12, true, bitmap);
    {
        qvx::BitWriter field;
        field.u16(13);
        qvx::writeRect(field, {0, 2000, 0, 400});
        field.u16(0);
        field.string("");
        w.raw(37, field.take());
    }
    w.defineVideoStream(14, 1, 32, 24, 0, 2);
    w.defineMorphShape(1, 15, {0, 100, 0, 100}, {0, 400, 0, 400}, qvx::morphBody(qvx::MorphBody(), false));
    const std::pair<uint16_t, const char*> nodes[] = {
        {1, "shape"}, {3, "outer"}, {10, "button"}, {11, "text"}, {12, "bitmap"},
        {13, "field"}, {14, "video"}, {15, "morph"}, {4, "plain"}, {5, "unbound"},
    };
    uint16_t depth = 1;
    for (const auto& [character, name] : nodes) {
        Placement p = placed(depth++, character, name);
        // A bitmap is placed as the shape that shows it.
        if (character == 12) {
            p.version = 3;
            p.hasImage = true;
        }
        w.placeObject(p);
    }
    w.doTvxReference(clipBlock());
    w.symbolClass({{3, "OuterClip"}, {2, "InnerClip"}, {5, "NotDisplay"}, {0, documentClass}});
    w.showFrame();
    w.showFrame();
    w.end();
    return w.finish();
}

TEST(SessionTimelineClips, PlacedNodesGetTheirBoundOrDefaultClassesParentsFirst)
{
    std::vector<std::string> constructs;
    std::vector<std::string> lines = runLines(phaseMovie("PhaseRoot"), 3, &constructs);
    // The bound class that makes no display object is refused before
    // anything is constructed (its node keeps no object, and NotDisplay's
    // constructor never runs), and reported once though both the parent's
    // children and the queued-actions phase reach the node; the ordered
    // lines below leave it out.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TypeError: Error #2022"), 1);
    const auto refused = std::remove(lines.begin(), lines.end(), "TypeError: Error #2022");
    lines.erase(refused, lines.end());
    const std::vector<std::string> expected = {
        // The document class's base constructor makes its children's
        // objects: a parent's object exists before its children's. The
        // clip "outer" shows its first frame before its object is made, so
        // its base constructor makes the object of "inner", which that
        // frame placed, and names it on outer.
        "outer begins outer parent=[object PhaseRoot] (root1)",
        "inner inner parent=[object OuterClip] (outer)",
        "outer ends outer parent=[object PhaseRoot] (root1)",
        // The default class of each type; the video stream's node gets a
        // Video over the timeline's video character.
        "child 0 [object Shape]",
        "child 1 [object OuterClip]",
        "child 2 [object SimpleButton]",
        "child 3 [object StaticText]",
        "child 4 [object Bitmap]",
        "child 5 [object TextField]",
        "child 6 [object Video]",
        "child 7 [object MorphShape]",
        "child 8 [object MovieClip]",
        "child 9 null",
        "second outer=[object OuterClip] outer.inner=[object InnerClip]",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(constructs, std::vector<std::string> {"construct: PhaseRoot"});
}

TEST(SessionTimelineClips, ADocumentClassThatIsNoSpriteAbortsTheContent)
{
    std::vector<std::string> constructs;
    bool started = true;
    const std::vector<std::string> lines = runLines(phaseMovie("NotDisplay"), 2, &constructs, &started);
    EXPECT_FALSE(started);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("TypeError: Error #2023", 0), 0u) << lines[0];
    // Nothing of the movie's code runs: no object is made for any node.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("constructed"), std::string::npos) << line;
    EXPECT_TRUE(constructs.empty());
}

} // namespace
} // namespace coreplayer
