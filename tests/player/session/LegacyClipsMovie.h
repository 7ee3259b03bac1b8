#pragma once
// A legacy movie for the debugger's clip registration: EnableDebugger2,
// then a clip "ball" placed on the first frame and removed on the third
// of five, the movie looping.

#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tools/qvx/QvxWriter.h"

#include <cstdint>
#include <vector>

namespace coreplayer::test {

inline std::vector<uint8_t> legacyClipsMovie()
{
    qvx::QvxWriter w(8, { 0, 4000, 0, 3000 }, 12 << 8);
    w.enableDebugger2("pw");
    w.defineShape(1, 1, square(400));
    qvx::TagList ball;
    ball.placeObject(placeAt(1, 1)).showFrame();
    w.defineSprite(2, ball);
    w.placeObject(placeAt(2, 2, 0, "ball"));
    w.showFrame();
    w.showFrame();
    w.removeObject2(2);
    for (int f = 0; f < 3; ++f)
        w.showFrame();
    w.end();
    return w.movieBytes();
}

} // namespace coreplayer::test
