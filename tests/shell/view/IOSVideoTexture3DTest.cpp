// The platform video texture refuses movie URLs: every attached URL, local
// or remote, is refused at once with one log line and nothing plays; stop
// gives back the base texture, and a stop with nothing attached changes
// nothing.

#include "platform/systemsound/SystemSoundService.h"
#include "shell/view/IOSVideoTexture3D.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace shell {
namespace {

// Records the system log's lines for the test's scope.
struct LogRecorder {
    LogRecorder()
    {
        previous = platform::setSystemLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogRecorder() { platform::setSystemLogSink(std::move(previous)); }
    std::vector<std::string> lines;
    platform::SystemLogSink previous;
};

TEST(IOSVideoTexture3D, AnAttachedURLIsRefusedAtOnce)
{
    const char* urls[] = { "app:/missing.mp4", "APP:/movies/intro.mp4", "app-storage:/clip.mov", "http://127.0.0.1:9/movie.mp4",
                           "https://example.invalid/a b.m3u8", "not a url", "", nullptr };
    // The texture's identity only: it is never followed.
    auto* scriptTexture = reinterpret_cast<coreplayer::TextureVideo3DObject*>(uintptr_t(0x1000));
    for (const char* url : urls) {
        SCOPED_TRACE(url ? url : "(null)");
        LogRecorder log;
        IOSVideoTexture3D texture(640, 360);
        ASSERT_FALSE(texture.isReady());
        texture.attachMovie(url, scriptTexture);
        EXPECT_EQ(texture.urlErrors(), 1);
        EXPECT_FALSE(texture.playing());
        EXPECT_TRUE(texture.movieMode());
        EXPECT_TRUE(texture.isReady()) << "movie mode answers ready";
        EXPECT_EQ(texture.attachedURL(), url ? url : "");
        EXPECT_EQ(texture.movieTexture(), scriptTexture);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], std::string(IOSVideoTexture3D::kRefusalText) + ": " + (url ? url : ""));

        // A second attach replaces the first and is refused again.
        texture.attachMovie("app:/other.mp4", scriptTexture);
        EXPECT_EQ(texture.urlErrors(), 2);
        EXPECT_EQ(texture.attachedURL(), "app:/other.mp4");
        EXPECT_EQ(log.lines.size(), 2u);

        texture.stop();
        EXPECT_FALSE(texture.movieMode());
        EXPECT_FALSE(texture.isReady()) << "the base's answer again";
        EXPECT_EQ(texture.movieTexture(), nullptr);
        EXPECT_EQ(log.lines.size(), 2u) << "stop logs nothing";
    }
}

TEST(IOSVideoTexture3D, StopWithoutAttachChangesNothing)
{
    LogRecorder log;
    for (bool ready : { false, true }) {
        IOSVideoTexture3D texture(320, 240);
        texture.setReady(ready);
        texture.setHasVideo(true);
        texture.stop();
        EXPECT_EQ(texture.isReady(), ready);
        EXPECT_TRUE(texture.hasVideo());
        EXPECT_FALSE(texture.movieMode());
        EXPECT_EQ(texture.urlErrors(), 0);
        EXPECT_EQ(texture.width(), 320);
        EXPECT_EQ(texture.references(), 1);
    }
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
} // namespace shell
