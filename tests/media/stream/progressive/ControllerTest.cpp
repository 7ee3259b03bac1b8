// The progressive controller: which play goes to the platform (and its
// seeks and pauses to the surface's view), downloads,
// reads a local file, generates data or is refused; the buffer time it
// sets; the seek count; the pause notices by version.

#include "media/stream/progressive/ProgressiveStreamController.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

namespace media::stream {
namespace {

// Plays both host roles for the controller under test, and sourceHost() returns this same object,
// so what a source reports lands beside what the controller reports. Calls the tests care about
// are appended to vectors or counted, and the plain fields are the answers the controller gets,
// set by a test before it constructs the controller.
struct Stream final : ProgressiveControllerHost, ProgressiveStreamHost {
    // ProgressiveControllerHost
    int contentVersion() override { return version; }
    bool newerLanguage() override { return newer; }
    bool platformVideoSurface() override { return surface; }
    bool videoTexture() override { return false; }
    ProgressiveStreamHost& sourceHost() override { return *this; }
    uint32_t bufferTime() override { return bufferMs; }
    void applyBufferTime(uint32_t ms) override { bufferMs = ms; }
    void enterDataGeneration() override { generating = true; }
    bool dataGeneration() override { return generating; }
    std::string resolveURL(const std::string& url) override
    {
        return url.find(':') == std::string::npos ? "http://home.example/" + url : url;
    }
    bool navigationRefused(const std::string& url) override { return url.find("refused") != std::string::npos; }
    void nameStream(const std::string& url) override { name = url; }
    void requestDownload(const std::string& url, bool) override { downloads.push_back(url); }
    void dispatchControllerStatus(const std::string& code, const std::string&, const std::string& description) override
    {
        // Both kinds of status are pushed under this lock. It is not recursive, so dispatchStatus
        // must not take it before calling here.
        std::lock_guard<std::mutex> hold(lock);
        // The level is dropped and a description follows the code after a space, giving
        // "NetStream.Pause.Notify Pausing"; without a description the code stands alone.
        statuses.push_back(description.empty() ? code : code + " " + description);
    }
    // The source's statuses are recorded with the controller's.
    void dispatchStatus(const std::string& code, const std::string& level, const std::string& details) override
    {
        dispatchControllerStatus(code, level, details);
    }
    void resetForSeek(uint32_t) override { ++seekResets; }
    void dataGenerationSeek(double ms) override { generatedSeeks.push_back(ms); }
    void notifySeekStart(uint32_t) override { }
    void setPaused(bool) override { }
    // The StageVideo surface's view: what it was given.
    bool platformPlay(const std::string& url) override
    {
        // Recorded before answering, so an attempt without a surface would still show in the list.
        platformPlays.push_back(url);
        return surface;
    }
    void platformSeek(uint32_t ms) override { platformCalls.push_back("seek " + std::to_string(ms)); }
    void platformPause(bool paused) override { platformCalls.push_back(paused ? "pause" : "resume"); }
    // ProgressiveStreamHost (the source's side; nothing plays here)
    std::recursive_mutex& playbackLock() override { return playback; }
    uint32_t bufferTargetMs() override { return 0; }
    uint32_t bufferedMs(bool) override { return 0; }
    bool noDecoder() override { return true; }
    uint32_t audioSpanMs() override { return 0; }
    bool audioQueued() override { return false; }
    bool forcesIntake() override { return false; }
    void receiveTag(std::unique_ptr<KmxTag>) override { }
    void receiveDataTag(std::unique_ptr<KmxTag>) override { }
    void markEndOfStream() override { }
    void endOfStreamReached() override { }
    void wakeIntake() override { }
    void closeStream() override { }
    void playWithPlatformPlayer(const std::string&) override { }
    std::string sandboxRoot() override { return qx::test::temporaryPath("sandbox"); }

    int version = 11;
    std::string name;   // what the stream plays
    bool newer = true;
    // Answers both whether a surface exists and whether platformPlay succeeds, so the two cannot
    // disagree.
    bool surface = false;
    bool generating = false;
    // Starts below the 2000 that a play sets, so that a raise shows.
    uint32_t bufferMs = 100;
    int seekResets = 0;
    std::vector<std::string> downloads;
    std::vector<std::string> statuses;
    std::vector<double> generatedSeeks;
    std::vector<std::string> platformPlays;
    std::vector<std::string> platformCalls;
    std::recursive_mutex playback;
    std::mutex lock;
};

using Result = ProgressiveStreamController::PlayResult;

TEST(ProgressiveStreamController, ChoosesThePathOfAPlay)
{
    // The first two rows share one URL and differ only in the surface, which alone moves the play
    // from the view to a source with a download. Local files start a source but expect no
    // download, and refused rows expect neither a source nor a platform play.
    struct Case {
        const char* url;
        bool surface;
        Result result;
        bool platform;
        bool source;
        const char* download;   // "" when none
    } cases[] = {
        { "http://media.example/clip.MP4?x=1", true, Result::Started, true, false, "" },
        { "http://media.example/clip.MP4?x=1", false, Result::Started, false, true,
            "http://media.example/clip.MP4?x=1" },
        { "live.m3u8", false, Result::Started, false, true, "http://home.example/live.m3u8" },
        { "clip.kmx", true, Result::Started, false, true, "http://home.example/clip.kmx" },
        { "file:///media/clip.kmx", false, Result::Started, false, true, "" },
        { "app:/media/clip.mp4", true, Result::Started, true, false, "" },
        { "VaVeZiZuRu:clip.kmx", false, Result::Refused, false, false, "" },
        { "http://refused.example/clip.kmx", false, Result::Refused, false, false, "" },
    };
    for (const Case& c : cases) {
        // A new host and controller for each row, so no recorded call carries over to the next.
        Stream stream;
        stream.surface = c.surface;
        ProgressiveStreamController controller(stream);
        EXPECT_EQ(controller.play(std::string(c.url), std::nullopt), c.result) << c.url;
        EXPECT_EQ(controller.usesPlatformPlayer(), c.platform) << c.url;
        EXPECT_EQ(controller.source() != nullptr, c.source) << c.url;
        // Compares the whole list, so a second request for the same URL would fail as well as a
        // missing one.
        EXPECT_EQ(stream.downloads, std::string(c.download).empty() ? std::vector<std::string> {}
                                                                    : std::vector<std::string> { c.download })
            << c.url;
        EXPECT_FALSE(stream.generating);
        // What plays is named by its resolved URL; a refused URL names nothing.
        EXPECT_EQ(stream.name, c.result == Result::Started ? stream.resolveURL(c.url) : std::string()) << c.url;
        // A platform play's resolved URL went to the surface's view, once.
        EXPECT_EQ(stream.platformPlays.size(), c.platform ? 1u : 0u) << c.url;
        // A failed EXPECT does not stop the test, and front() on an empty vector is undefined,
        // hence the second condition.
        if (c.platform && !stream.platformPlays.empty()) {
            EXPECT_EQ(stream.platformPlays.front(), stream.resolveURL(c.url));
        }
    }
}

TEST(ProgressiveStreamController, APlatformPlaySeeksAndPausesItsView)
{
    Stream stream;
    stream.surface = true;
    ProgressiveStreamController controller(stream);
    ASSERT_EQ(controller.play(std::string("app:/clip.mp4"), std::nullopt), Result::Started);
    // The fraction is gone by the time the view is called: 1500.4 arrives as "seek 1500".
    controller.seek(1500.4);
    // A negative offset must not reach the view; the expected list holds no entry for it.
    controller.seek(-1);
    controller.pause(true);
    // Already paused, so this repeat must add no second "pause".
    controller.pause(true);
    // No value means toggle: paused becomes running, which the view sees as "resume".
    controller.pause(std::nullopt);
    EXPECT_EQ(stream.platformCalls, (std::vector<std::string> {"seek 1500", "pause", "resume"}));
    // The source's hand-over: the source goes and the view plays the URL.
    EXPECT_EQ(controller.playWithPlatformPlayer("http://media.example/b.mp4", true), 1);
    EXPECT_EQ(controller.source(), nullptr);
    EXPECT_EQ(stream.platformPlays.back(), "http://media.example/b.mp4");
    // A seek of a play through a source reaches no view.
    ASSERT_EQ(controller.play(std::string("clip.kmx"), std::nullopt), Result::Started);
    controller.seek(200);
    // Still the three calls from before, since the platform play has been replaced by one through
    // a source.
    EXPECT_EQ(stream.platformCalls.size(), 3u);
}

TEST(ProgressiveStreamController, PlayOfNullGeneratesDataOnlyWhereItMay)
{
    // The result is NotPlayed in every row, so the rows are told apart by the generating flag and
    // the buffer time. The middle row shows that the two are separate steps: the buffer is raised
    // to 2000 although generation does not begin.
    struct Case {
        int version;
        bool newer;
        bool generating;
        uint32_t buffer;
    } cases[] = {
        { 10, true, true, 2000 },
        { 10, false, false, 2000 },   // the older object model: only the set-up
        { 9, false, false, 100 },     // before version 10 null is not accepted
    };
    for (const Case& c : cases) {
        Stream stream;
        stream.version = c.version;
        stream.newer = c.newer;
        ProgressiveStreamController controller(stream);
        EXPECT_EQ(controller.play(std::nullopt, std::nullopt), Result::NotPlayed);
        EXPECT_EQ(stream.generating, c.generating) << c.version << c.newer;
        EXPECT_EQ(stream.bufferMs, c.buffer) << c.version << c.newer;
        EXPECT_EQ(controller.source(), nullptr);
    }
}

TEST(ProgressiveStreamController, APlayRaisesTheBufferTimeToTwoSeconds)
{
    // Pairs of buffer time before and after: 500 and 0 are lifted to 2000, while 3000 is already
    // above it and must not be lowered. The first pair spells out its type because the braced ones
    // after it take theirs from it.
    for (auto [before, after] : { std::pair<uint32_t, uint32_t> { 500, 2000 }, { 0, 2000 }, { 3000, 3000 } }) {
        Stream stream;
        stream.bufferMs = before;
        ProgressiveStreamController controller(stream);
        controller.play(std::string("clip.kmx"), std::nullopt);
        EXPECT_EQ(stream.bufferMs, after) << before;
    }
}

TEST(ProgressiveStreamController, TheEleventhSeekBetweenFlushesFails)
{
    Stream stream;
    ProgressiveStreamController controller(stream);
    controller.play(std::string("clip.kmx"), std::nullopt);
    // Offsets 0 to 9000, ten accepted seeks, each resetting the stream once. Offset 0 is valid.
    for (int n = 0; n < 10; ++n)
        controller.seek(1000.0 * n);
    EXPECT_TRUE(stream.statuses.empty());
    EXPECT_EQ(stream.seekResets, 10);
    // The offset itself is fine; only the count refuses it. The reset total stays at 10, so a
    // refused seek must not disturb the stream.
    controller.seek(500);
    EXPECT_EQ(stream.statuses, std::vector<std::string> { "NetStream.Seek.Failed" });
    EXPECT_EQ(stream.seekResets, 10);
    // A negative offset fails too; a flush starts the count again.
    controller.flush();
    // Refused with a status and not counted: after the next seek the count is 1, not 2.
    controller.seek(-1);
    EXPECT_EQ(stream.statuses.size(), 2u);
    controller.seek(700.4);
    EXPECT_EQ(stream.seekResets, 11);
    EXPECT_EQ(controller.seekCount(), 1u);
    // An accepted seek is left as a bit on the source; source() is not null here because the .kmx
    // play made one.
    EXPECT_TRUE(controller.source()->statusBitsNow() & kSeekRequested);

    // Data generation seeks go to the feeder, negative or not.
    Stream generated;
    // A separate host and controller, so the ten seeks and the statuses above cannot affect these
    // checks.
    ProgressiveStreamController feeding(generated);
    feeding.play(std::nullopt, std::nullopt);
    feeding.seek(-5);
    feeding.seek(1500);
    EXPECT_EQ(generated.generatedSeeks, (std::vector<double> { -5, 1500 }));
    EXPECT_TRUE(generated.statuses.empty());
}

TEST(ProgressiveStreamController, PauseNoticesByVersionAndMode)
{
    // At version 11 a play through a source gives no notices. Version 12 brings them, and so does
    // data generation or a platform play while the version is still 11, so each later row changes
    // one condition from the first.
    struct Case {
        int version;
        bool generate;
        bool platform; // an .mp4 played through a StageVideo surface
        std::vector<std::string> statuses;
    } cases[] = {
        { 11, false, false, {} },
        { 12, false, false, { "NetStream.Pause.Notify Pausing", "NetStream.Unpause.Notify Unpausing" } },
        { 11, true, false, { "NetStream.Pause.Notify Pausing", "NetStream.Unpause.Notify Unpausing" } },
        { 11, false, true, { "NetStream.Pause.Notify Pausing", "NetStream.Unpause.Notify Unpausing" } },
    };
    for (const Case& c : cases) {
        Stream stream;
        stream.version = c.version;
        stream.surface = c.platform;
        ProgressiveStreamController controller(stream);
        if (c.generate)
            controller.play(std::nullopt, std::nullopt);
        else
            controller.play(std::string(c.platform ? "clip.mp4" : "clip.kmx"), std::nullopt);
        EXPECT_EQ(controller.usesPlatformPlayer(), c.platform);
        controller.pause(true);
        EXPECT_TRUE(controller.paused());
        // Toggles back to running, which is what produces the Unpause notice in the rows that
        // expect one.
        controller.pause(std::nullopt);
        EXPECT_FALSE(controller.paused());
        EXPECT_EQ(stream.statuses, c.statuses) << c.version << c.generate;
    }
}

TEST(ProgressiveStreamController, ThePlatformPlayerAnswersZeroWithoutASurface)
{
    Stream stream;
    ProgressiveStreamController controller(stream);
    // 0 means the play was not taken, against 1 where a surface exists. The view must not even be
    // asked, as the empty list shows.
    EXPECT_EQ(controller.playWithPlatformPlayer("http://media.example/a.mp4", true), 0);
    EXPECT_TRUE(stream.platformPlays.empty());
    EXPECT_FALSE(controller.usesPlatformPlayer());
}

TEST(ProgressiveStreamController, ClassifiesPlatformAndLocalURLs)
{
    // The extension is matched in any case and taken from before the query: "x.mov?y=.kmx" is a
    // platform URL and "x.kmx?y=.mp4" is not. A bare ".mp4" or ".m3u8" has no name before the dot
    // and is refused, as is an empty string.
    struct Case {
        const char* url;
        bool platform;
    } cases[] = {
        { "a.mp4", true }, { "A.M4V", true }, { "x.mov?y=.kmx", true }, { "x.kmx?y=.mp4", false },
        { ".mp4", false }, { "a.m3u8", true }, { ".m3u8", false }, { "http://h/p.3G2", true },
        { "http://h/p.k4x", true }, { "http://h/p.m4a", true }, { "http://h/p.mp3", false }, { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPlatformPlayerURL(c.url), c.platform) << c.url;
    EXPECT_TRUE(isLocalURL("file:///a.kmx"));
    // Schemes match in any case, and a plain absolute path counts as local without one.
    EXPECT_TRUE(isLocalURL("APP:/a.kmx"));
    EXPECT_TRUE(isLocalURL("app-storage:/a.kmx"));
    EXPECT_TRUE(isLocalURL("/media/a.kmx"));
    EXPECT_FALSE(isLocalURL("http://h/a.kmx"));
    EXPECT_FALSE(isLocalURL("rtmp://h/a"));
}

} // namespace
} // namespace media::stream
