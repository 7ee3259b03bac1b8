// The cliptest block's document classes that read what the player made of
// their movie (the root's LoaderInfo, sprites' soundTransform, context-menu
// items over display objects), in a player session ticked by nothing but
// the player for two frames.

#include "tests/player/session/SessionRun.h"
#include "tests/tools/qvxrun/ClipBlockMovie.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

// The trace lines of two frames of 'movie' ("vm: <line>\n" each).
struct ClipRun {
    std::string lines;
};

ClipRun runClip(const std::vector<uint8_t>& movie)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    test::SessionRun run(movie);
    run.ticks(2);
    EXPECT_FALSE(run.player().contentAborted());
    return ClipRun { run.vmLines() };
}

TEST(SessionClipClasses, TheRootMovieHasOneLoaderInfoThatSendsInitOnceAfterItsDocumentObjectIsOnTheStage)
{
    const ClipRun run = runClip(test::clipBlockMovie("LoaderInfoRoot", {"first"}));
    std::vector<std::string> lines;
    std::istringstream in(run.lines);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 8u) << run.lines;
    const std::vector<std::string> expected = {
        "vm: info [object LoaderInfo]",
        // One object, whoever under the root asks.
        "vm: same again=true root=true first=true",
        // No Loader loaded the root movie; its content is the document object.
        "vm: loader null content=true",
        // The session loads it as the bundle's main movie (its default URL).
        "vm: url app:/main.qvx",
        // The constructor runs before "init": the header values wait for it.
        "vm: width before init -> Error #2099",
        "vm: off the timeline null",
        // The document object is announced once it exists.
        "vm: addedToStage target=true",
        // Once, in the phase that made the document object: 11000 x 8000
        // twips at 24 frames a second, version 13.
        "vm: init target=true width=550 height=400 frameRate=24 qvxVersion=13 contentType=application/x-quintavel-zolvo domain=true",
    };
    EXPECT_EQ(lines, expected) << run.lines;
}


TEST(SessionClipClasses, EachSpriteKeepsWholePercentsOfItsOwn)
{
    const std::string expected =
        "vm: fresh 1 1 0 1 0\n"
        // Truncated toward zero, NaN 0.
        "vm: truncated 0.29 0 0 0.99 0.5\n"
        // Saturated at the 32-bit limits.
        "vm: saturated 21474836.47 -21474836.48 2.5 -0.25 0\n"
        "vm: kept 2147483647 -2147483648 250 -25 0\n"
        "vm: second 1 1 0 1 0\n"
        "vm: root 0.5 1.41 0 0 0\n"
        "vm: null -> ArgumentError #2007\n"
        "vm: object -> TypeError #1034\n"
        "vm: first 21474836.47 -21474836.48 2.5 -0.25 0\n";
    const ClipRun run = runClip(test::clipBlockMovie("SoundTransformRoot", {"first", "second"}));
    EXPECT_EQ(run.lines, expected);
}


TEST(SessionClipClasses, AChosenItemNamesTheInteractiveObjectUnderTheMenu)
{
    const ClipRun run = runClip(test::clipBlockMovie("MenuRoot"));
    const std::string expected =
        // No menu was shown yet: no owner.
        "vm: select\n"
        "vm: menuItemSelect mouseTarget=box owner=null\n"
        "vm: before any menu was shown: not prevented\n"
        // The dot is a Shape: the Sprite holding it is the mouse target.
        "vm: select\n"
        "vm: menuItemSelect mouseTarget=box owner=box\n"
        "vm: over the dot: not prevented\n"
        "vm: select\n"
        "vm: menuItemSelect mouseTarget=box owner=box\n"
        "vm: over the box: not prevented\n"
        "vm: select\n"
        "vm: menuItemSelect mouseTarget=null owner=box\n"
        "vm: over nothing: not prevented\n"
        "vm: unheard: not prevented\n"
        "vm: menuItemSelect throws\n";
    ASSERT_EQ(run.lines.substr(0, expected.size()), expected) << run.lines;
    const std::string rest = run.lines.substr(expected.size());
    EXPECT_NE(rest.find("TypeError"), std::string::npos) << rest;
    EXPECT_NE(rest.find("vm: a failing listener: not prevented\n"), std::string::npos) << rest;
}

} // namespace
} // namespace coreplayer
