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

std::string runRoot(const char* documentClass)
{
    LoaderMovie movie;
    movie.code = &qorex::scriptblocks::uncaughtroot::descriptor;
    movie.documentClass = documentClass;
    movie.loadedCode = {&qorex::scriptblocks::uncaughtchild::descriptor};
    return runLoaderMovie(movie);
}

TEST(UncaughtChain, LoadersCaptureAndBubbleAroundTheContentsLoaderInfo)
{
    // "report" reaches everyone and is reported; "prevent" is not reported;
    // "stop" ends at the Loader in capture; a throwing listener is not
    // reported and bubbling goes on. The nested content's error passes the
    // outer pair (LoaderInfo, then Loader) before its own Loader, and back.
    EXPECT_EQ(runRoot("UncaughtRoot"),
              "frame 1\n"
              "frame 2\n"
              "fail with report\n"
              "loader phase 1 on [object Loader] error report\n"
              "info phase 2 on [object LoaderInfo] error report\n"
              "loader phase 3 on [object Loader] error report\n"
              "Error: report\n"
              "fail with prevent\n"
              "loader phase 1 on [object Loader] error prevent\n"
              "info phase 2 on [object LoaderInfo] error prevent\n"
              "loader phase 3 on [object Loader] error prevent\n"
              "fail with stop\n"
              "loader phase 1 on [object Loader] error stop\n"
              "Error: stop\n"
              "fail with throw\n"
              "loader phase 1 on [object Loader] error throw\n"
              "info phase 2 on [object LoaderInfo] error throw\n"
              "loader phase 3 on [object Loader] error throw\n"
              "Error: throw\n"
              "frame 3\n"
              "nested content fails\n"
              "info phase 1 on [object LoaderInfo] error deep\n"
              "loader phase 1 on [object Loader] error deep\n"
              "child phase 1 on [object Loader] error deep\n"
              "child phase 2 on [object LoaderInfo] error deep\n"
              "child phase 3 on [object Loader] error deep\n"
              "info phase 3 on [object LoaderInfo] error deep\n"
              "loader phase 3 on [object Loader] error deep\n"
              "Error: deep\n");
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
