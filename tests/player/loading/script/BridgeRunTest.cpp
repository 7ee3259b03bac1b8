// Sandbox bridges between a movie and the content it loads, played by
// qvxrun's movie mode. The two movies share one toplevel here (one realm),
// so the bridge's two sides are the loading movie's code and the content's
// code, told apart by the movie whose code runs; values still cross as
// copies and errors as new errors.

#include "tests/player/loading/script/LoaderMovieRun.h"

#include "scriptblocks/bridgechild/BridgechildBlockIds.h"
#include "scriptblocks/bridgetest/BridgetestBlockIds.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

// The "vm:" lines of 'frames' frames of a movie whose document class is BridgeRoot.
std::string runBridgeMovie(int frames)
{
    LoaderMovie movie;
    movie.code = &qorex::scriptblocks::bridgetest::descriptor;
    movie.documentClass = "BridgeRoot";
    movie.loadedCode = {&qorex::scriptblocks::bridgechild::descriptor};
    movie.frames = frames;
    return runLoaderMovie(movie);
}

TEST(BridgeRun, ObjectsPublishedAcrossALoadArriveAsBridges)
{
    EXPECT_EQ(runBridgeMovie(4),
              "parent bridge before any content: undefined\n"
              "child bridge before any content: SecurityError #3206: Error #3206\n"
              "parent reads its own object back: true\n"
              "child sets a String: ArgumentError #2004: Error #2004\n"
              "child reads its own object back: true\n"
              "child got from the parent: hello child\n"
              "bridge is the published object: false\n"
              "a new bridge on each read: true\n"
              "label: child\n"
              "child received an Array: true [1,2,3]\n"
              "the callee got the sent Array: false\n"
              "the answer is the callee's Array: false, the sent one: false, an Array: true [1,2,3]\n"
              "caught an Error: true, a RangeError: false, the thrown object: false, RangeError: child failed\n"
              "echo read is the published function: false\n"
              "child received an Array: true [five]\n"
              "echo called: [five]\n"
              "after writes: child, extra undefined\n"
              "names: echo,fail,label\n"
              "after a new load, child bridge: null, parent bridge is ours: true\n"
              "init of content that published nothing\n");
}

} // namespace
} // namespace coreplayer
