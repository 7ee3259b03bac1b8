// Classes a movie's library binds to its symbols, made with `new` by script
// code: a sprite symbol's class (or a subclass of it) gets a node that
// holds the symbol's children and plays its timeline, a button symbol's
// class builds the symbol's states, a ByteArray class bound to binary data
// starts with its bytes, and an unbound class stays empty. A clip script
// code keeps to the end outlives the session's timeline host.

#include "tests/player/session/SessionRun.h"

#include "scriptblocks/sessiontest/SessiontestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

qvx::Shape square(uint16_t size)
{
    qvx::Shape s;
    s.bounds = { 0, size, 0, size };
    s.fills = { qvx::Rgba { 0, 0, 200, 255 } };
    s.moveTo(0, 0).fill0(1).lineBy(size, 0).lineBy(0, size).lineBy(-int32_t(size), 0).lineBy(0, -int32_t(size));
    return s;
}

qvx::ButtonRecord record(uint8_t states, uint16_t character)
{
    qvx::ButtonRecord r;
    r.states = states;
    r.character = character;
    r.depth = 1;
    return r;
}

// Sprite 3: a 10-pixel square named "dot", three frames. Button 10: up
// shows the 10-pixel square, down a 20-pixel one. Binary data 5: "hello".
// Four root frames.
std::vector<uint8_t> symbolMovie()
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::sessiontest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect { 0, 4000, 0, 4000 }, 24 << 8);
    w.fileAttributes(0x08);
    w.defineShape(1, 1, square(200));
    w.defineShape(1, 4, square(400));
    qvx::TagList sprite;
    qvx::Placement dot;
    dot.depth = 1;
    dot.character = 1;
    dot.name = "dot";
    sprite.placeObject(dot).showFrame();
    sprite.showFrame();
    sprite.showFrame();
    w.defineSprite(3, sprite);
    w.defineButton2(10, false, { record(0x1, 1), record(0x4, 4) });
    const uint8_t hello[] = { 'h', 'e', 'l', 'l', 'o' };
    w.defineBinaryData(5, hello);
    w.doTvxReference(block);
    w.symbolClass({ { 3, "SymbolClip" }, { 10, "SymbolButton" }, { 5, "HelloBytes" }, { 0, "SymbolRoot" } });
    for (int f = 0; f < 4; ++f)
        w.showFrame();
    w.end();
    return w.finish();
}

TEST(SessionSymbolClasses, NewOfABoundClassGetsItsSymbolsChildrenStatesAndPlayingTimeline)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::sessiontest::descriptor);
    test::SessionRun run(symbolMovie());
    ASSERT_NO_FATAL_FAILURE(run.ticks(4));
    EXPECT_FALSE(run.player().contentAborted());
    const std::vector<std::string> expected = {
        "clip children=1 frames=3 current=1 dot=[object Shape]",
        "sub [object SubSymbolClip] children=1 frames=3 current=1",
        "plain children=0 frames=1 current=1",
        "button up=[object Shape] width=10 down=[object Shape] width=20",
        // A ByteArray bound to binary data starts with its bytes, read from 0.
        "bytes length=5 position=0 text=hello",
        // Made by script, the clip plays its own timeline from frame 1 and
        // loops over its three frames.
        "frame clip current=2",
        "frame clip current=3",
        "frame clip current=1",
    };
    EXPECT_EQ(run.lines, expected);
}

} // namespace
} // namespace coreplayer
