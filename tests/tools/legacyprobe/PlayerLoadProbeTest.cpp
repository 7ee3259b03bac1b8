// MovieClipLoader in call scripts on the headless player, against python's
// http.server serving a movie from the test's folder: a load into a child
// clip heard as onLoadStart, onLoadComplete and then, after the player's
// frame step, onLoadInit, with the clip's content replaced by the loaded
// movie's; a load into _level5 and its unload; a missing movie heard as
// onLoadError with the target clip; a PNG loaded into the clip shown there
// at its size. A Sound loading a tagged MP3 made by sox and lame: onID3
// for each of its two tags, then onLoad(true), its duration from ffprobe's
// frame count, its byte counts and tags; a missing file heard as
// onLoad(false).

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFolders.h"
#include "tools/legacyprobe/PlayerProbe.h"
#include "tools/qvx/QvxText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <memory>
#include <string>

namespace legacyprobe {
namespace {

// The root movie: "clip" (holding "inner") at depth 1, x = 20 px.
constexpr const char* kRootMovie = "movie version=8 frame=0,8000,0,6000 rate=12\n"
                                   "DefineShape id=1 bounds=0,100,0,100 fills=#ff0000 path=\"M 100,100 F1 1 l -100,0 l 0,-100 l 100,0 l 0,100\"\n"
                                   "Sprite id=2\n"
                                   "PlaceObject depth=1 id=1 name=\"inner\"\n"
                                   "ShowFrame\n"
                                   "EndSprite\n"
                                   "PlaceObject depth=1 id=2 name=\"clip\" matrix=1,0,0,1,400,0\n"
                                   "ShowFrame\n"
                                   "End\n";

// The loaded movie: "piece" at depth 1, two frames.
constexpr const char* kChildMovie = "movie version=8 frame=0,2000,0,2000 rate=12\n"
                                    "DefineShape id=1 bounds=0,100,0,100 fills=#00ff00 path=\"M 100,100 F1 1 l -100,0 l 0,-100 l 100,0 l 0,100\"\n"
                                    "Sprite id=2\n"
                                    "PlaceObject depth=1 id=1\n"
                                    "ShowFrame\n"
                                    "EndSprite\n"
                                    "PlaceObject depth=1 id=2 name=\"piece\"\n"
                                    "ShowFrame\n"
                                    "ShowFrame\n"
                                    "End\n";

// Gives each test its own folder, an HTTP server over it and the address to load from. A test may
// add files to the folder after SetUp, since the server looks them up when they are requested.
class PlayerLoadProbe : public ::testing::Test {
protected:
    // The order matters: the folder must exist before the movie is written, and the server's
    // arguments name the folder, so it has to be set before the server is made.
    void SetUp() override
    {
        folder = qx::test::temporaryPath("served");
        std::filesystem::create_directories(folder);
        // The movie is built from its text form at run time, and the bytes are kept in a local
        // vector, so they outlive the temporary reader and writer.
        const std::vector<uint8_t> bytes = qvx::readMovieText(kChildMovie).writer.movieBytes();
        // The stream is a temporary: it is destroyed at the end of this statement, which flushes
        // and closes the file before the server starts. Binary mode keeps the bytes unchanged.
        std::ofstream(std::filesystem::path(folder) / "child.qvx", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The callback turns the port it is handed into the child's command line, so the port is
        // not fixed in the test. The child's output is discarded, which keeps http.server's
        // request log out of the test's own.
        server = std::make_unique<qx::test::LoopbackServer>([this](uint16_t port) {
            return qx::test::ChildOptions { .argv = { "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder,
                                                std::to_string(port) },
                .output = qx::test::ChildOutput::Discard };
        });
        // Port 0 means the server did not come up. A fatal failure in SetUp makes gtest skip the
        // test body, so no script runs with an empty base.
        ASSERT_NE(server->port(), 0) << server->failure();
        // The address ends in a slash, so the tests append a bare file name, as in base +
        // "child.qvx".
        base = "http://127.0.0.1:" + std::to_string(server->port()) + "/";
    }
    // Puts the loader "l" and its four listeners in front of the test's lines, so each of these
    // events shows up in the output as a "heard" line, whether or not the script waits for it. The
    // script must therefore use "l" for the loader.
    ProbeResult run(const std::string& script)
    {
        ProbeOptions options;
        options.contentVersion = 8;
        options.movieText = kRootMovie;
        return runPlayerProbeScript(
            "l = new MovieClipLoader\n"
            "on l.onLoadStart\n"
            "on l.onLoadComplete\n"
            "on l.onLoadInit\n"
            "on l.onLoadError\n"
            + script,
            options);
    }

    // Members are destroyed in reverse order, so the server goes before the folder string that its
    // callback reads through this.
    std::string folder;
    std::unique_ptr<qx::test::LoopbackServer> server;
    std::string base;
};

// Reads the clip after onLoadInit, by which time the loaded movie's "piece" must be reachable and
// the root movie's "inner" gone.
TEST_F(PlayerLoadProbe, AClipLoadReplacesItsContentAndInitFollowsTheLoad)
{
    const ProbeResult r = run("ok = call l.loadClip \"" + base + "child.qvx\" \"clip\"\n"
                              "print ok\n"
                              "wait l.onLoadInit\n"
                              "c = get _root.clip\n"
                              "t = get c._target\n"
                              "print t\n"
                              "u = get c._url\n"
                              "print u\n"
                              "x = get c._x\n"
                              "print x\n"
                              "p = get c.piece\n"
                              "t = get p._target\n"
                              "print t\n"
                              "i = get c.inner\n"
                              "print i\n");
    EXPECT_EQ(r.error, "");
    // The load reports nothing until the script waits, so "18 true" comes first. The 200 is the
    // HTTP status. _x is still 20 (400 twips at 20 to the pixel), so the clip keeps its own
    // placement when its content is replaced. The last line, a 2 with no value, is "inner", no
    // longer found.
    EXPECT_EQ(r.output, "18 true\n"
                        "heard l.onLoadStart 3 _level0.clip\n"
                        "heard l.onLoadComplete 3 _level0.clip 0 200\n"
                        "heard l.onLoadInit 3 _level0.clip\n"
                        "4 \"/clip\"\n"
                        "4 \"" + base + "child.qvx\"\n"
                        "0 20\n"
                        "4 \"/clip/piece\"\n"
                        "2 \n");
}

// The loader has no listener for an unload, so the script needs another event to wait for before
// it looks at the level again.
TEST_F(PlayerLoadProbe, ALevelLoadAndItsUnload)
{
    // The load of a missing movie queued after the unload is heard once
    // the unload has run.
    const ProbeResult r = run("ok = call l.loadClip \"" + base + "child.qvx\" 5\n"
                              "wait l.onLoadInit\n"
                              "v = get _root._level5\n"
                              "t = get v._target\n"
                              "print t\n"
                              "u = get v._url\n"
                              "print u\n"
                              "p = get v.piece\n"
                              "t = get p._target\n"
                              "print t\n"
                              "ok = call l.unloadClip 5\n"
                              "print ok\n"
                              "ok = call l.loadClip \"" + base + "none.qvx\" \"clip\"\n"
                              "wait l.onLoadError\n"
                              "v = get _root._level5\n"
                              "print v\n"
                              "c = get _root.clip\n"
                              "i = get c.inner\n"
                              "print i\n");
    EXPECT_EQ(r.error, "");
    // The missing movie gives onLoadError with status 404 and no onLoadStart. The last two lines
    // show that _level5 is gone and that "inner" is gone too: this clip had loaded nothing before,
    // so the failed load alone emptied it.
    EXPECT_EQ(r.output, "heard l.onLoadStart 3 _level5\n"
                        "heard l.onLoadComplete 3 _level5 0 200\n"
                        "heard l.onLoadInit 3 _level5\n"
                        "4 \"_level5\"\n"
                        "4 \"" + base + "child.qvx\"\n"
                        "4 \"_level5/piece\"\n"
                        "18 true\n"
                        "heard l.onLoadError 3 _level0.clip 4 \"URLNotFound\" 0 404\n"
                        "2 \n"
                        "2 \n");
}

TEST_F(PlayerLoadProbe, AnImageLoadedIntoAClipShowsThere)
{
    // The copy is made after the server has started, and copy_file throws if it fails, so a
    // missing picture ends the test here and not as a load error.
    std::filesystem::copy_file(RED_PNG, std::filesystem::path(folder) / "red.png");
    const ProbeResult r = run("ok = call l.loadClip \"" + base + "red.png\" \"clip\"\n"
                              "wait l.onLoadInit\n"
                              "c = get _root.clip\n"
                              "u = get c._url\n"
                              "print u\n"
                              "w = get c._width\n"
                              "print w\n"
                              "h = get c._height\n"
                              "print h\n"
                              "x = get c._x\n"
                              "print x\n"
                              "i = get c.inner\n"
                              "print i\n");
    EXPECT_EQ(r.error, "");
    // An image goes through the same three events as a movie. The numbers are width 40, height 20
    // and then _x 20, the clip's own position, which the load leaves alone.
    EXPECT_EQ(r.output, "heard l.onLoadStart 3 _level0.clip\n"
                        "heard l.onLoadComplete 3 _level0.clip 0 200\n"
                        "heard l.onLoadInit 3 _level0.clip\n"
                        "4 \"" + base + "red.png\"\n"
                        "0 40\n"
                        "0 20\n"
                        "0 20\n"
                        "2 \n");
}

// Makes the MP3 on the spot and takes the expected duration and size from the file itself, so the
// test does not depend on how many frames the installed encoder writes.
TEST_F(PlayerLoadProbe, ASoundLoadsAnMp3AndReadsItsTags)
{
    // Both files lie in the served folder, so the MP3 can be loaded as base + "tone.mp3".
    const std::string wav = folder + "/tone.wav", mp3 = folder + "/tone.mp3";
    ASSERT_TRUE(qx::test::runTool({"sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "1.0", "sine", "440"}).succeeded());
    // The tag values given here are the ones the script reads back from s.id3; a change to one
    // needs the same change in the expected output.
    const qx::test::ToolRun lame = qx::test::runTool({"lame", "--quiet", "-t", "-b", "128", "--add-id3v2", "--tt", "Tone", "--ta", "Maker",
                                                       "--tl", "Album", "--ty", "2026", "--tn", "3", wav, mp3});
    ASSERT_TRUE(lame.succeeded()) << lame.output;
    // The csv format with p=0 leaves out the section name, so the output starts with the bare
    // packet count that std::stol reads. An MP3 packet is one frame.
    const qx::test::ToolRun packets = qx::test::runTool({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "a",
                                                          "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", mp3});
    ASSERT_TRUE(packets.succeeded()) << packets.output;
    // 1152 samples a frame at 44.1 kHz, in milliseconds rounded ("-t":
    // no information frame, which ffprobe would not count).
    const long frames = std::stol(packets.output);
    // With 40 frames this would be 40 * 1152 * 1000 / 44100 = 1044.9, rounded to 1045 ms. The
    // count becomes a double first, so the division keeps its fraction for lround.
    const long duration = std::lround(double(frames) * 1152 * 1000 / 44100);
    // This is the size of the whole file, tags included, and both getBytesLoaded and getBytesTotal
    // are expected to match it after the load.
    const std::string size = std::to_string(std::filesystem::file_size(mp3));
    // The options are set up here because the fixture's run() would put the MovieClipLoader lines
    // in front of the script.
    ProbeOptions options;
    options.contentVersion = 8;
    options.movieText = kRootMovie;
    // getBytesTotal is asked once before any load, where it has no value, and again after. The
    // second loadSound names a file that is not served, and the duration read after its onLoad
    // shows that nothing of the first sound is left.
    const ProbeResult r = runPlayerProbeScript("s = new Sound\n"
                                               "on s.onLoad\n"
                                               "on s.onID3\n"
                                               "t = call s.getBytesTotal\n"
                                               "print t\n"
                                               "none = call s.loadSound \"" + base + "tone.mp3\" false\n"
                                               "wait s.onLoad\n"
                                               "d = get s.duration\n"
                                               "print d\n"
                                               "b = call s.getBytesLoaded\n"
                                               "print b\n"
                                               "t = call s.getBytesTotal\n"
                                               "print t\n"
                                               "i = get s.id3\n"
                                               "v = get i.songname\n"
                                               "print v\n"
                                               "v = get i.artist\n"
                                               "print v\n"
                                               "v = get i.album\n"
                                               "print v\n"
                                               "v = get i.year\n"
                                               "print v\n"
                                               "v = get i.track\n"
                                               "print v\n"
                                               "none = call s.start\n"
                                               // Loading again lets the first load go.
                                               "none = call s.loadSound \"" + base + "none.mp3\"\n"
                                               "wait s.onLoad\n"
                                               "d = get s.duration\n"
                                               "print d\n",
        options);
    EXPECT_EQ(r.error, "");
    // lame writes both tags: the ID3v2 tag is told as it arrives, the ID3v1
    // block at the end.
    EXPECT_EQ(r.output, "2 \n"
                        "heard s.onID3\n"
                        "heard s.onID3\n"
                        "heard s.onLoad 18 true\n"
                        "0 " + std::to_string(duration) + "\n"
                        "0 " + size + "\n"
                        "0 " + size + "\n"
                        "4 \"Tone\"\n"
                        "4 \"Maker\"\n"
                        "4 \"Album\"\n"
                        "4 \"2026\"\n"
                        "4 \"3\"\n"
                        "heard s.onLoad 18 false\n"
                        "2 \n");
}

} // namespace
} // namespace legacyprobe
