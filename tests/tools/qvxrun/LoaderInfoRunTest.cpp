// The root movie's LoaderInfo as its code sees it: LoaderInfoRoot (the
// cliptest block) is the document class of a writer-made movie of two
// frames that places the sprite "first"; qvxrun's movie mode runs it.

#include "tests/tools/qvxrun/ClipBlockRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

TEST(LoaderInfoRun, TheRootMovieHasOneLoaderInfoThatSendsInitOnceAfterItsDocumentObjectIsOnTheStage)
{
    const test::ClipBlockRun run = test::runClipBlockMovie(test::clipBlockMovie("LoaderInfoRoot", {"first"}), "LoaderInfoRoot", "");
    EXPECT_EQ(run.status, 0);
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
        // qvxrun serves the movie as the bundle's main movie.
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

} // namespace
} // namespace coreplayer
