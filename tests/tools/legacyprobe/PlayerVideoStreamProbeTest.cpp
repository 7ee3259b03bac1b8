// A NetStream attached to a placed video's Video object (attachVideo) in
// call scripts on the headless player: two streams, served by nginx on a
// loopback port, play ffmpeg's H.263-style pictures of two sizes one after
// the other, and the Video's width and height read after each play tell
// which stream's pictures the node shows (undefined: none yet). A Video
// shows the stream attached last; the same stream attached twice is
// attached once, so one detach (null) ends it; an object that is no
// source changes nothing; a detached Video keeps its last picture.

#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/support/TestFolders.h"
#include "tools/legacyprobe/PlayerProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace legacyprobe {
namespace {

// A placed video "v" of a version-8 movie.
constexpr const char* kMovie = "movie version=8 frame=0,8000,0,6000 rate=24\n"
                               "DefineVideoStream id=6 frames=1 width=160 height=120\n"
                               "PlaceObject depth=2 id=6 name=\"v\"\n"
                               "ShowFrame\n"
                               "End\n";

// The Video, and two streams over a null connection.
constexpr const char* kSetUp = "v = get _root.v\n"
                               "c = new NetConnection\n"
                               "made = call c.connect null\n"
                               "s = new NetStream c\n"
                               "t = new NetStream c\n"
                               "plain = new Object\n";

class PlayerVideoStreamProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qnet::testing::NginxServer::available())
            GTEST_SKIP() << "nginx is not installed";
        folder = qx::test::temporaryPath("videostream");
        std::filesystem::create_directories(folder);
        server = std::make_unique<qnet::testing::NginxServer>(std::filesystem::path(folder) / "nginx", "");
        ASSERT_NE(server->port(), 0u);
        // A second of pictures each: 64x48 for s, 128x96 for t.
        for (const auto& [name, size] : {std::pair {"small", "64x48"}, std::pair {"large", "128x96"}}) {
            const media::stream::test::Bytes kmx = media::stream::test::writeKmxFile(media::stream::test::encodedVideoTags(name, 25, size), 1);
            ASSERT_GT(kmx.size(), 1000u);
            std::ofstream(server->root() / (std::string(name) + ".kmx"), std::ios::binary)
                .write(reinterpret_cast<const char*>(kmx.data()), std::streamsize(kmx.size()));
        }
    }
    void TearDown() override
    {
        server.reset();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    // 'before', s plays, the Video's size; 'between', t plays, its size.
    std::string run(const std::string& before, const std::string& between)
    {
        ProbeOptions options;
        options.contentVersion = 8;
        options.movieText = kMovie;
        const std::string script = std::string(kSetUp) + before + "p = call s.play \"" + server->url("/small.kmx") + "\"\n"
                                 + "pump 1500\nw = get v.width\nprint w\nh = get v.height\nprint h\n" + between + "p = call t.play \""
                                 + server->url("/large.kmx") + "\"\n" + "pump 1500\nw = get v.width\nprint w\nh = get v.height\nprint h\n";
        const ProbeResult r = runPlayerProbeScript(script, options);
        EXPECT_EQ(r.error, "") << r.output;
        return r.output;
    }

    std::string folder;
    std::unique_ptr<qnet::testing::NginxServer> server;
};

constexpr const char* kNone = "2 \n2 \n";
constexpr const char* kSmall = "0 64\n0 48\n";
constexpr const char* kLarge = "0 128\n0 96\n";

TEST_F(PlayerVideoStreamProbe, AVideoShowsThePicturesOfTheStreamAttachedToIt)
{
    struct Case {
        const char* what;
        const char* before;
        const char* between;
        std::string sizes;
    };
    for (const Case& c : {
             Case {"nothing attached", "", "", std::string(kNone) + kNone},
             Case {"s attached", "x = call v.attachVideo s\n", "", std::string(kSmall) + kSmall},
             Case {"s attached, then t", "x = call v.attachVideo s\n", "x = call v.attachVideo t\n", std::string(kSmall) + kLarge},
             Case {"t attached in place of s before s plays", "x = call v.attachVideo s\nx = call v.attachVideo t\n", "",
                   std::string(kNone) + kLarge},
             Case {"s attached twice, then detached once", "x = call v.attachVideo s\nx = call v.attachVideo s\nx = call v.attachVideo null\n",
                   "x = call v.attachVideo t\n", std::string(kNone) + kLarge},
             Case {"s attached, then detached while it shows", "x = call v.attachVideo s\n", "x = call v.attachVideo false\n",
                   std::string(kSmall) + kSmall},
             Case {"s attached, then an object that is no source", "x = call v.attachVideo s\nx = call v.attachVideo plain\n", "",
                   std::string(kSmall) + kSmall},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.before, c.between), c.sizes);
    }
}

}
} // namespace legacyprobe
