// Uncaught errors of a Loader's content through qvxrun's movie mode: the
// order of the listeners along the chain of Loaders, preventDefault,
// stopPropagation and throwing listeners; and a function of unloaded
// content called later.

#include "tests/player/loading/script/LoaderMovieRun.h"

#include "scriptblocks/uncaughtchild/UncaughtchildBlockIds.h"
#include "scriptblocks/uncaughtroot/UncaughtrootBlockIds.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

std::string runRoot(const char* documentClass, int frames = 4)
{
    LoaderMovie movie;
    movie.frames = frames;
    movie.code = &qorex::scriptblocks::uncaughtroot::descriptor;
    movie.documentClass = documentClass;
    movie.loadedCode = {&qorex::scriptblocks::uncaughtchild::descriptor};
    return runLoaderMovie(movie);
}

TEST(UncaughtChain, LoadersCaptureAndBubbleAroundTheContentsLoaderInfo)
{
    // "report" reaches everyone and is reported; "prevent" is not reported;
    // "stop" ends at the Loader in capture; a throwing listener is not
    // reported and bubbling goes on. An error event the content's dispatcher
    // raised and nobody heard, and an error of the content's frame script,
    // take the same way. The nested content's error passes the outer pair
    // (LoaderInfo, then Loader) before its own Loader, and back.
    EXPECT_EQ(runRoot("UncaughtRoot", 5),
              "frame 1\n"
              "frame 2\n"
              "fail with report\n"
              "loader phase 1 on [object Loader] error Error: report\n"
              "info phase 2 on [object LoaderInfo] error Error: report\n"
              "loader phase 3 on [object Loader] error Error: report\n"
              "Error: report\n"
              "fail with prevent\n"
              "loader phase 1 on [object Loader] error Error: prevent\n"
              "info phase 2 on [object LoaderInfo] error Error: prevent\n"
              "loader phase 3 on [object Loader] error Error: prevent\n"
              "fail with stop\n"
              "loader phase 1 on [object Loader] error Error: stop\n"
              "Error: stop\n"
              "fail with throw\n"
              "loader phase 1 on [object Loader] error Error: throw\n"
              "info phase 2 on [object LoaderInfo] error Error: throw\n"
              "loader phase 3 on [object Loader] error Error: throw\n"
              "Error: throw\n"
              "unheard error event\n"
              "loader phase 1 on [object Loader] error [IOErrorEvent type=\"ioError\" bubbles=false cancelable=false eventPhase=2 text=\"lost\" errorID=0]\n"
              "info phase 2 on [object LoaderInfo] error [IOErrorEvent type=\"ioError\" bubbles=false cancelable=false eventPhase=2 text=\"lost\" errorID=0]\n"
              "loader phase 3 on [object Loader] error [IOErrorEvent type=\"ioError\" bubbles=false cancelable=false eventPhase=2 text=\"lost\" errorID=0]\n"
              "Error #2044 text=lost\n"
              "loader phase 1 on [object Loader] error Error: frame script\n"
              "info phase 2 on [object LoaderInfo] error Error: frame script\n"
              "loader phase 3 on [object Loader] error Error: frame script\n"
              "Error: frame script\n"
              "frame 3\n"
              "frame 4\n"
              "nested content fails\n"
              "info phase 1 on [object LoaderInfo] error Error: deep\n"
              "loader phase 1 on [object Loader] error Error: deep\n"
              "child phase 1 on [object Loader] error Error: deep\n"
              "child phase 2 on [object LoaderInfo] error Error: deep\n"
              "child phase 3 on [object Loader] error Error: deep\n"
              "info phase 3 on [object LoaderInfo] error Error: deep\n"
              "loader phase 3 on [object Loader] error Error: deep\n"
              "Error: deep\n");
}

TEST(UncaughtChain, ATimelineChildOfTheContentFailsThroughItsLoader)
{
    EXPECT_EQ(runRoot("PieceRoot"),
              "loader phase 1 on [object Loader] error Error: piece\n"
              "info phase 2 on [object LoaderInfo] error Error: piece\n"
              "loader phase 3 on [object Loader] error Error: piece\n"
              "Error: piece\n");
}

TEST(UncaughtChain, AKeptFunctionOfUnloadedContentRunsAsCodeOfNoMovie)
{
    // The content's movie is gone: its function may still run, and adding
    // a listener is refused as code without a security context.
    EXPECT_EQ(runRoot("KeepRoot"),
              "frame 1\n"
              "frame 2\n"
              "unload\n"
              "frame 3\n"
              "kept function: SecurityError: Error #2000\n");
}

} // namespace
} // namespace coreplayer
