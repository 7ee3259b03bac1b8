// A Sound loading a tagged MP3 (sox's tone, lame's tags) from nginx, which
// sends it slowly (8 KB a second): "onID3" comes as soon as the ID3v2 tag
// at the start of the file has arrived, long before the load ends, and the
// "id3" object then already holds its frames. An ID3v1 block, at the end
// of the file, is told at the end of the load: a second notice for a file
// with both, the only one for a file with the block alone.

#include "tests/net/urlloading/NginxServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tools/legacyprobe/PlayerProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace legacyprobe {
namespace {

constexpr const char* kRootMovie = "movie version=8 frame=0,2000,0,2000 rate=12\nShowFrame\nEnd\n";

class PlayerSoundTagArrivalProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qnet::testing::NginxServer::available())
            GTEST_SKIP() << "nginx is not installed";
        folder = qx::test::temporaryPath("id3arrival");
        std::filesystem::create_directories(folder);
        server = std::make_unique<qnet::testing::NginxServer>(std::filesystem::path(folder) / "nginx",
                                                               "location /slow/ { limit_rate 8k; }\n");
        ASSERT_NE(server->port(), 0u);
        std::filesystem::create_directories(server->root() / "slow");
        tone = folder + "/tone.wav";
        // 4 s at 128 kbit/s: about 64 KB, some 8 s to load.
        ASSERT_TRUE(qx::test::runTool({"sox", "-n", "-r", "44100", "-c", "2", tone, "synth", "4.0", "sine", "440"}).succeeded());
    }
    void TearDown() override
    {
        server.reset();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    // The MP3 'name' with lame's tag options 'tags'; its size.
    uintmax_t encode(const std::string& name, const std::vector<std::string>& tags)
    {
        std::vector<std::string> argv = {"lame", "--quiet", "-b", "128", "--tt", "Tone", "--ta", "Maker"};
        argv.insert(argv.end(), tags.begin(), tags.end());
        const std::string mp3 = (server->root() / "slow" / name).string();
        argv.push_back(tone);
        argv.push_back(mp3);
        const qx::test::ToolRun lame = qx::test::runTool(argv);
        EXPECT_TRUE(lame.succeeded()) << lame.output;
        return std::filesystem::exists(mp3) ? std::filesystem::file_size(mp3) : 0;
    }

    std::string folder;
    std::string tone;
    std::unique_ptr<qnet::testing::NginxServer> server;
};

// The output's lines.
std::vector<std::string> linesOf(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(PlayerSoundTagArrivalProbe, TheNoticeComesAsTheTagArrives)
{
    // The script waits for the first notice only when the tag comes first.
    struct Case {
        const char* what;
        const char* name;
        std::vector<std::string> tags;
        bool tagFirst;
        std::vector<std::string> afterTheNotice;
    };
    for (const Case& c : {
             Case {"ID3v2 alone", "v2.mp3", {"--id3v2-only"}, true, {"heard s.onLoad 18 true"}},
             Case {"ID3v2 and ID3v1", "both.mp3", {"--add-id3v2"}, true, {"heard s.onID3", "heard s.onLoad 18 true"}},
             Case {"ID3v1 alone", "v1.mp3", {"--id3v1-only"}, false, {"heard s.onID3", "heard s.onLoad 18 true"}},
         }) {
        SCOPED_TRACE(c.what);
        const uintmax_t size = encode(c.name, c.tags);
        ASSERT_GT(size, 40000u);
        ProbeOptions options;
        options.contentVersion = 8;
        options.movieText = kRootMovie;
        // After the first notice: how much had arrived, and the song's name.
        const std::string atTheNotice = c.tagFirst ? "wait s.onID3 20000\n"
                                                     "b = call s.getBytesLoaded\n"
                                                     "print b\n"
                                                     "i = get s.id3\n"
                                                     "v = get i.songname\n"
                                                     "print v\n"
                                                   : "";
        const ProbeResult r = runPlayerProbeScript("s = new Sound\n"
                                                   "on s.onLoad\n"
                                                   "on s.onID3\n"
                                                   "none = call s.loadSound \"" + server->url("/slow/" + std::string(c.name)) + "\" false\n"
                                                   + atTheNotice + "wait s.onLoad 60000\n",
                                                   options);
        ASSERT_EQ(r.error, "") << r.output;
        const std::vector<std::string> lines = linesOf(r.output);
        if (!c.tagFirst) {
            // The block comes with the end.
            EXPECT_EQ(lines, c.afterTheNotice) << r.output;
            continue;
        }
        ASSERT_GE(lines.size(), 3u) << r.output;
        EXPECT_EQ(lines[0], "heard s.onID3");
        // The notice came with the first bytes: most of the file was still
        // to come, and the tag's frames were read from what had arrived.
        ASSERT_EQ(lines[1].rfind("0 ", 0), 0u) << r.output;
        EXPECT_LT(std::stoul(lines[1].substr(2)), size / 2) << r.output;
        EXPECT_EQ(lines[2], "4 \"Tone\"");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), c.afterTheNotice) << r.output;
    }
}

}
} // namespace legacyprobe
