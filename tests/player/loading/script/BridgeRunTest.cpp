// Sandbox bridges between a movie and the content it loads, played by
// qvxrun's movie mode. The two movies share one toplevel here (one realm),
// so the bridge's two sides are the loading movie's code and the content's
// code, told apart by the movie whose code runs; values still cross as
// copies and errors as new errors.

#include "tools/qvxrun/MovieRun.h"

#include "scriptblocks/bridgechild/BridgechildBlockIds.h"
#include "scriptblocks/bridgetest/BridgetestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace coreplayer {
namespace {

// The "vm:" lines of 'frames' frames of a movie whose document class is BridgeRoot.
std::string runBridgeMovie(int frames)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::bridgetest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(18, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    w.symbolClass({{0, "BridgeRoot"}});
    for (int i = 0; i < frames; ++i)
        w.showFrame();
    w.end();
    const std::vector<uint8_t> movie = w.finish();
    const std::string path = testing::TempDir() + "BridgeRoot-" + std::to_string(getpid()) + ".qvx";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::bridgetest::descriptor);
    qorex::ScopedCompiledBlock childCode(&qorex::scriptblocks::bridgechild::descriptor);
    const std::string sandbox = testing::TempDir() + "BridgeRoot-sandbox-" + std::to_string(getpid());
    std::filesystem::create_directories(sandbox + "/bundle");
    MovieRunOptions options;
    options.path = path;
    options.sandbox = sandbox;
    options.frames = frames;
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    const int status = runMovie(options, out);
    fclose(out);
    std::istringstream in(std::string(text, size));
    free(text);
    std::remove(path.c_str());
    std::filesystem::remove_all(sandbox);
    EXPECT_EQ(status, 0);
    std::string lines;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("vm: ", 0) == 0)
            lines += line.substr(4) + "\n";
    }
    return lines;
}

TEST(BridgeRun, ObjectsPublishedAcrossALoadArriveAsBridges)
{
    EXPECT_EQ(runBridgeMovie(3),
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
