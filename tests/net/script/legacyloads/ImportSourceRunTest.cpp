// Imports between movies through qvxrun's movie mode in process: a movie
// whose first frame imports a shape exported by a second movie and places
// it shows that shape once the second movie has loaded — from the player's
// folder (app:/) and from python's http.server on loopback — and a
// missing source or a name the source does not export shows nothing while
// the movie runs on. A movie running VM code that imports from a legacy
// movie binds nothing and hears SecurityErrorEvent 2125 on its LoaderInfo.

#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PpmFrame.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"
#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/QvxText.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;

// A red 20 × 20-pixel square exported as "Square".
constexpr const char* kLibrary = "movie version=8 frame=0,2000,0,2000 rate=12\n"
                                 "DefineShape id=1 bounds=0,400,0,400 fills=#ff0000 path=\"M 400,400 F1 1 l -400,0 l 0,-400 l 400,0 l 0,400\"\n"
                                 "ExportAssets assets=1:\"Square\"\n"
                                 "ShowFrame\n"
                                 "End\n";

// Imports 'name' from 'url' as character 5 and places it at the corner.
std::string importer(const std::string& url, const std::string& name)
{
    return "movie version=8 frame=0,2000,0,2000 rate=12\n"
           "ImportAssets2 url=\"" + url + "\" assets=5:\"" + name + "\"\n"
           "PlaceObject depth=1 id=5\n"
           "ShowFrame\n"
           "ShowFrame\n"
           "End\n";
}

// Whether the root movie shows a child (the placed import).
bool placedShows(CorePlayer& player)
{
    DisplayList* list = displayTreeOf(player).rootList;
    SObject* level0 = list && list->root() ? list->root()->firstChild() : nullptr;
    return level0 && level0->firstChild();
}

void writeMovie(const fs::path& file, const std::string& text)
{
    const std::vector<uint8_t> bytes = qvx::readMovieText(text).writer.movieBytes();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class ImportSourceRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::path(qx::test::temporaryPath("importsource"));
        fs::create_directories(root / "sandbox" / "bundle");
        fs::create_directories(root / "served");
        writeMovie(root / "sandbox" / "bundle" / "lib.qvx", kLibrary);
        writeMovie(root / "served" / "lib.qvx", kLibrary);
    }
    void TearDown() override { fs::remove_all(root); }

    // The colour of pixel (10, 10) in the last of 'frames' frames of the
    // importing movie, as "r,g,b"; the run must end well. With 'network',
    // the manual clock waits a little after each frame until the import
    // shows (at most about ten seconds), so that a load over loopback can
    // arrive while the frames run.
    std::string cornerAfter(const std::string& url, const std::string& name, int frames = 8, bool network = false)
    {
        static int runs = 0;
        const fs::path frameDir = root / ("frames-" + std::to_string(++runs));
        fs::create_directories(frameDir);
        const fs::path movie = root / "sandbox" / "bundle" / "main.qvx";
        writeMovie(movie, importer(url, name));
        MovieRunOptions options;
        options.path = movie.string();
        options.sandbox = (root / "sandbox").string();
        options.frames = frames;
        options.ppmDir = frameDir.string();
        options.snapshots = { frames - 1 };
        int waits = 0;
        if (network)
            options.afterFrame = [&waits](CorePlayer& player, int) {
                constexpr int kMaxWaits = 2000;
                if (waits < kMaxWaits && !placedShows(player)) {
                    ++waits;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            };
        const MovieRunOutput run = runMovieCapturing(options);
        EXPECT_EQ(run.status, 0) << run.text;
        char name8[32];
        std::snprintf(name8, sizeof name8, "frame-%04d.ppm", frames - 1);
        const std::optional<qx::test::PpmFrame> frame = qx::test::loadPpm(frameDir / name8);
        if (!frame)
            return "no frame: " + run.text;
        const unsigned char* p = frame->at(10, 10);
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    }

    fs::path root;
};

TEST_F(ImportSourceRun, AnImportedShapeShowsOnceItsSourceHasLoaded)
{
    EXPECT_EQ(cornerAfter("lib.qvx", "Square"), "255,0,0");
    EXPECT_EQ(cornerAfter("app:/lib.qvx", "Square"), "255,0,0");
}

TEST_F(ImportSourceRun, ASourceServedOverHttpIsLoadedAndBound)
{
    const std::string served = (root / "served").string();
    qx::test::LoopbackServer server([&served](uint16_t port) {
        return qx::test::ChildOptions { .argv = { "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", served,
                                            std::to_string(port) },
            .output = qx::test::ChildOutput::Discard };
    });
    ASSERT_NE(server.port(), 0) << server.failure();
    EXPECT_EQ(cornerAfter("http://127.0.0.1:" + std::to_string(server.port()) + "/lib.qvx", "Square", 2100, true), "255,0,0");
}

TEST_F(ImportSourceRun, AMissingSourceOrNameShowsNothing)
{
    EXPECT_EQ(cornerAfter("none.qvx", "Square"), "255,255,255");
    EXPECT_EQ(cornerAfter("lib.qvx", "Circle"), "255,255,255");
}

TEST_F(ImportSourceRun, AVmCodeImporterOfALegacyLibraryHearsTheRefusal)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    // The document class listens from the first frame; the second imports.
    qvx::QvxWriter w(13, qvx::Rect {0, 2000, 0, 2000}, 12 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    w.symbolClass({{0, "LoaderErrorRoot"}});
    w.showFrame();
    w.importAssets2("lib.qvx", {{5, "Square"}});
    qvx::Placement place;
    place.character = 5;
    w.placeObject(place);
    w.showFrame();
    w.end();
    const std::vector<uint8_t> bytes = w.finish();
    const fs::path movie = root / "sandbox" / "bundle" / "main.qvx";
    std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    MovieRunOptions options;
    options.path = movie.string();
    options.sandbox = (root / "sandbox").string();
    options.frames = 8;
    const MovieRunOutput run = runMovieCapturing(options);
    ASSERT_EQ(run.status, 0) << run.text;
    std::vector<std::string> heard;
    for (const std::string& line : run.lines())
        if (line.rfind("vm: securityError", 0) == 0)
            heard.push_back(line.substr(4));
    // Once, and nothing placed: the import stays pending.
    EXPECT_EQ(heard, std::vector<std::string> {"securityError 2125 Error #2125"}) << run.text;
}

} // namespace
} // namespace coreplayer::test
