// The platform player over ffmpeg-made movies read through an opener of
// the test's own: an MP4 (index first and last) and a live-streaming
// playlist of one-second segments. Every picture it answers is, byte for
// byte, the one ffmpeg decodes for that time; the duration and size are
// ffprobe's; every byte, the playlist's segments included, came through
// the opener under the URL the owner gave (app:/ here); what the opener
// refuses and what has no playable track fail the item; the events come
// in order, the end once; seeks land on the picture due at their target;
// the audio is the tone at 44.1 kHz stereo.

#include "platform/mediaplayer/PlatformMediaPlayer.h"
#include "tests/platform/mediaplayer/MediaFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

namespace platform::test {
namespace {

namespace fs = std::filesystem;
using Event = PlatformMediaPlayer::Event;
using Status = PlatformMediaPlayer::Status;

constexpr int32_t kWidth = 96, kHeight = 64;
constexpr int32_t kWait = 5000;

// app:/NAME is NAME in the test's folder; file: URLs are paths; anything in
// 'refused' (or any other scheme) opens nothing.
class FolderOpener final : public MediaInputOpener {
public:
    explicit FolderOpener(fs::path folder) : m_folder(std::move(folder)) { }
    std::unique_ptr<MediaInput> open(const std::string& url) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        asked.push_back(url);
        if (refused.count(url))
            return nullptr;
        if (url.rfind("app:/", 0) == 0)
            return FileMediaInput::open((m_folder / url.substr(5)).string());
        if (url.rfind("file:", 0) == 0)
            return FileMediaInput::open(url.substr(5));
        return nullptr;
    }
    std::vector<std::string> askedSoFar()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return asked;
    }
    std::set<std::string> refused;

private:
    std::mutex m_lock;
    std::vector<std::string> asked;
    fs::path m_folder;
};

struct Clock {
    std::atomic<double> now { 0 };
    PlatformMediaPlayer::Clock function() { return [this] { return now.load(); }; }
};

fs::path folder() { return fs::path(qx::test::temporaryPath("")); }

// Events until 'last' comes (or the bound passes).
std::vector<Event> eventsUntil(PlatformMediaPlayer& player, Event last)
{
    std::vector<Event> seen;
    qx::test::waitFor([&] {
        for (Event e : player.takeEvents())
            seen.push_back(e);
        return std::find(seen.begin(), seen.end(), last) != seen.end();
    }, qx::test::Milliseconds(kWait), "the player's events");
    return seen;
}

std::vector<uint8_t> joined(const VideoPicture& picture)
{
    std::vector<uint8_t> yuv;
    for (const auto& plane : picture.planes)
        yuv.insert(yuv.end(), plane.begin(), plane.end());
    return yuv;
}

// At each time, the player's picture is ffmpeg's picture due then.
void expectPicturesMatch(PlatformMediaPlayer& player, const std::vector<ReferencePicture>& reference, const std::vector<double>& times)
{
    for (double t : times) {
        VideoPicture picture;
        ASSERT_TRUE(player.videoFrameAt(t, picture, kWait)) << "no picture at " << t;
        const ReferencePicture* due = referenceAt(reference, t);
        ASSERT_NE(due, nullptr) << t;
        EXPECT_NEAR(picture.timeMs, due->timeMs, 0.5) << t;
        EXPECT_EQ(picture.width, kWidth);
        EXPECT_EQ(picture.height, kHeight);
        EXPECT_TRUE(joined(picture) == due->yuv) << "the picture at " << t << " ms differs from ffmpeg's";
    }
}

TEST(PlatformMediaPlayer, PlaysMoviesAndPlaylistsThroughTheOwnersInputs)
{
    const fs::path dir = folder();
    ASSERT_TRUE(makeMp4((dir / "index-first.mp4").string(), kWidth, kHeight, 3.0, true));
    ASSERT_TRUE(makeMp4((dir / "index-last.mov").string(), kWidth, kHeight, 3.0, false));
    fs::create_directories(dir / "hls");
    ASSERT_TRUE(makeHls((dir / "hls/live.m3u8").string(), kWidth, kHeight, 3.0));
    struct Case {
        const char* name;
        std::string url;
        fs::path file;
    };
    const Case cases[] = {
        { "MP4, index first", "app:/index-first.mp4", dir / "index-first.mp4" },
        { "MP4, index last", "file:" + (dir / "index-last.mov").string(), dir / "index-last.mov" },
        { "playlist", "app:/hls/live.m3u8", dir / "hls/live.m3u8" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MovieFacts facts = probeMovie(c.file.string());
        const std::vector<ReferencePicture> reference = referencePictures(c.file.string(), kWidth, kHeight);
        ASSERT_GE(reference.size(), 70u);
        FolderOpener opener(dir);
        Clock clock;
        PlatformMediaPlayer player(opener, clock.function());
        player.open(c.url);
        const std::vector<Event> events = eventsUntil(player, Event::LikelyToKeepUp);
        ASSERT_EQ(player.status(), Status::ReadyToPlay) << player.errorText();
        EXPECT_EQ(events, (std::vector<Event> { Event::StatusChanged, Event::BufferFull, Event::LikelyToKeepUp }));
        EXPECT_NEAR(player.durationMs(), facts.durationMs, 1.0);
        EXPECT_EQ(player.width(), facts.width);
        EXPECT_EQ(player.height(), facts.height);
        EXPECT_TRUE(player.hasVideo());
        EXPECT_TRUE(player.hasAudio());
        EXPECT_GT(player.totalSampleBytes(), 0);

        // Times from the container's start: a segmented stream's first
        // picture may come after its first audio.
        const double first = reference.front().timeMs;
        EXPECT_LT(first, 100.0);
        // Paused, the position stays at 0 whatever the clock does.
        clock.now = 500;
        EXPECT_EQ(player.currentTimeMs(), 0);
        expectPicturesMatch(player, reference, { first, first + 20 });
        player.play();
        clock.now = 500 + 1010;
        EXPECT_DOUBLE_EQ(player.currentTimeMs(), 1010);
        expectPicturesMatch(player, reference, { 1010, 1030, 1990, 2500 });
        // Nothing but what the owner opened was read, every input through it.
        for (const std::string& url : opener.askedSoFar())
            EXPECT_TRUE(url.rfind(c.url.substr(0, 5), 0) == 0) << url;
        if (std::string(c.name) == "playlist") {
            const std::vector<std::string> asked = opener.askedSoFar();
            EXPECT_EQ(asked.front(), c.url);
            EXPECT_TRUE(std::find(asked.begin(), asked.end(), "app:/hls/live2.ts") != asked.end());
        }
        EXPECT_EQ(player.io()->refused(), 0);
        EXPECT_GT(player.io()->bytesRead(), 0);

        // Past the duration: the end comes once, and the player pauses there.
        clock.now = 500 + 5000;
        const std::vector<Event> end = eventsUntil(player, Event::PlayedToEnd);
        EXPECT_EQ(std::count(end.begin(), end.end(), Event::PlayedToEnd), 1);
        EXPECT_EQ(player.rate(), 0.0f);
        EXPECT_NEAR(player.currentTimeMs(), player.durationMs(), 0.01);
        clock.now += 1000;
        EXPECT_TRUE(player.takeEvents().empty());

        // Back into the movie: the picture due at each target, then on.
        for (double target : { 1520.0, 40.0, 2960.0 }) {
            ASSERT_TRUE(player.seek(target));
            EXPECT_DOUBLE_EQ(player.currentTimeMs(), target);
            expectPicturesMatch(player, reference, { target });
        }
        EXPECT_FALSE(player.seek(-1));
    }
}

TEST(PlatformMediaPlayer, FailsWhatItCannotPlay)
{
    const fs::path dir = folder();
    ASSERT_TRUE(makeUnplayable((dir / "part2.mp4").string()));
    ASSERT_TRUE(makeMp4((dir / "good.mp4").string(), kWidth, kHeight, 1.0));
    fs::create_directories(dir / "hls");
    ASSERT_TRUE(makeHls((dir / "hls/live.m3u8").string(), kWidth, kHeight, 3.0));
    {
        std::ofstream noise((dir / "noise.mp4").string(), std::ios::binary);
        for (int i = 0; i < 4096; ++i)
            noise.put(char((i * 7919) & 0xFF));
    }
    const auto bytes = fs::file_size(dir / "good.mp4");
    fs::copy_file(dir / "good.mp4", dir / "cut.mp4");
    fs::resize_file(dir / "cut.mp4", std::min<uintmax_t>(bytes, 600));
    {
        // A playlist naming a segment by an absolute path, outside what the
        // owner's URLs name: the segment is never asked for.
        std::ofstream list((dir / "hls/absolute.m3u8").string());
        list << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" << (dir / "hls/live0.ts").string() << "\n#EXT-X-ENDLIST\n";
    }
    struct Case {
        const char* name;
        std::string url;
        std::set<std::string> refused;
    };
    const Case cases[] = {
        { "refused by the opener", "app:/good.mp4", { "app:/good.mp4" } },
        { "missing", "app:/none.mp4", {} },
        { "no playable track", "app:/part2.mp4", {} },
        { "not a movie", "app:/noise.mp4", {} },
        { "cut inside its index", "app:/cut.mp4", {} },
        { "scheme the opener does not know", "vavezizuru:x.mp4", {} },
        { "every segment refused", "app:/hls/live.m3u8", { "app:/hls/live0.ts", "app:/hls/live1.ts", "app:/hls/live2.ts" } },
        { "segment outside the URLs", "app:/hls/absolute.m3u8", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderOpener opener(dir);
        opener.refused = c.refused;
        Clock clock;
        PlatformMediaPlayer player(opener, clock.function());
        player.open(c.url);
        ASSERT_TRUE(qx::test::waitFor([&] { return player.status() != Status::Unknown; }, qx::test::Milliseconds(kWait), "the item to settle"));
        EXPECT_EQ(player.status(), Status::Failed);
        EXPECT_FALSE(player.errorText().empty());
        EXPECT_EQ(player.takeEvents(), std::vector<Event> { Event::StatusChanged });
        VideoPicture picture;
        EXPECT_FALSE(player.videoFrameAt(0, picture, 0));
        EXPECT_FALSE(player.seek(0));
        // Nothing was read but through the opener, under the owner's URLs.
        for (const std::string& url : opener.askedSoFar())
            EXPECT_TRUE(url.rfind("app:/", 0) == 0 || url == c.url) << url;
    }
}

TEST(PlatformMediaPlayer, PresentedURLsGiveBackTheOriginal)
{
    struct Case {
        std::string url;
        std::string presented;
    };
    const Case cases[] = {
        { "app:/media/a.m3u8", "file:/.qx-app-1/media/a.m3u8" },
        { "APP-STORAGE:/b/c.mp4", "file:/.qx-app-storage-1/b/c.mp4" },
        { "file:///home/x.mov", "file:/.qx-file-3/home/x.mov" },
        { "http://host:81/a.m3u8?x=1", "http://host:81/a.m3u8?x=1" },
        { "HTTPS://host/a.mp4", "HTTPS://host/a.mp4" },
        { "media/local.mp4", "file:/.qx--0/media/local.mp4" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(presentedMediaURL(c.url), c.presented);
        const std::optional<std::string> back = originalMediaURL(c.presented);
        ASSERT_TRUE(back) << c.url;
        // The scheme comes back in lower case.
        std::string expected = c.url;
        if (expected.rfind("APP-STORAGE", 0) == 0)
            expected = "app-storage" + expected.substr(11);
        EXPECT_EQ(*back, expected);
    }
    // A resolved reference with a relative name stays below the marker.
    EXPECT_EQ(originalMediaURL("file:/.qx-app-1/media/seg3.ts"), std::optional<std::string>("app:/media/seg3.ts"));
    for (const char* lost : { "file:/etc/passwd", "file:/.qx-app/x", "file:/.qx-a b-1/x", "file:/.qx-App-1/x", "file:/.qx--0/a:b", "ftp://h/x.ts", "crypto+http://h/k", "" })
        EXPECT_FALSE(originalMediaURL(lost)) << lost;
}

TEST(PlatformMediaPlayer, AudioIsTheToneAtTheMixRate)
{
    const fs::path dir = folder();
    ASSERT_TRUE(makeMp4((dir / "tone.mp4").string(), kWidth, kHeight, 2.0));
    // ffmpeg's own decode of the same track, as 16-bit stereo at 44.1 kHz.
    const std::string raw = (dir / "tone.s16").string();
    ASSERT_TRUE(qx::test::runTool({ "ffmpeg", "-v", "error", "-nostdin", "-y", "-i", (dir / "tone.mp4").string(), "-map", "0:a:0", "-f",
        "s16le", "-ac", "2", "-ar", "44100", raw }).succeeded());
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    std::vector<int16_t> reference(bytes.size() / 2);
    std::memcpy(reference.data(), bytes.data(), reference.size() * 2);

    FolderOpener opener(dir);
    Clock clock;
    PlatformMediaPlayer player(opener, clock.function());
    player.open("app:/tone.mp4");
    eventsUntil(player, Event::LikelyToKeepUp);
    ASSERT_TRUE(player.hasAudio());
    EXPECT_NEAR(player.audioTimeMs(), 0, 1.0);
    std::vector<int16_t> taken;
    qx::test::waitFor([&] {
        int16_t chunk[2 * 1024];
        const size_t got = player.takeAudio(chunk, 1024);
        taken.insert(taken.end(), chunk, chunk + got * 2);
        return taken.size() >= reference.size() * 99 / 100;
    }, qx::test::Milliseconds(kWait), "the whole track");
    // ffmpeg's decode skips the encoder's priming as the player does.
    ASSERT_GE(taken.size(), reference.size() * 99 / 100);
    size_t differing = 0;
    const size_t n = std::min(taken.size(), reference.size());
    for (size_t i = 0; i < n; ++i)
        differing += std::abs(int(taken[i]) - int(reference[i])) > 1;
    EXPECT_EQ(differing, 0u) << "of " << n << " samples";
    double energy = 0;
    for (size_t i = 0; i < n; ++i)
        energy += double(taken[i]) * taken[i];
    EXPECT_GT(std::sqrt(energy / double(n)), 1000.0) << "the tone is there";
}

} // namespace
} // namespace platform::test
