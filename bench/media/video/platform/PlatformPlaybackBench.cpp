// Playing a 1280 × 720 H.264/AAC MP4 through the platform player's stage
// video plane: demux and decode on the player's thread, the conversion of
// each picture into the plane's ring and the display list's composite of
// the plane into a 1280 × 720 store, on a clock stepped at 30 frames a
// second. Figures: ms per frame against the 33.3 ms a frame of 30 fps
// allows, beside ffmpeg's own demux and decode of the same file
// ("ffmpeg -i … -f null -", one decoding thread, as the player uses).

#include "media/video/platform/CTStageVideoView.h"
#include "media/video/platform/PlatformMediaInputs.h"
#include "platform/files/FileURL.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/StageVideoComposite.h"
#include "player/display/list/StageViewPort.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tests/support/ChildProcess.h"

#include "base/SpinLock.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace media::video::platform;

namespace {

namespace fs = std::filesystem;

// A short movie is made with ffmpeg, whose own decode of it is timed once as the anchor. Each
// iteration then sets up a new player, attaches its plane to a display list through a minimal view
// and plays the file. The loop drives playback by moving a clock one frame on, refreshing the
// plane and compositing it into the store, until the host hears that playback has stopped. The
// movie and the store are shared by the iterations.
constexpr int32_t kWidth = 1280, kHeight = 720;
// Must match the 3 seconds at 30 frames a second in the ffmpeg command, since the anchor's time is
// divided by it.
constexpr int32_t kFrames = 90;
constexpr double kFrameMs = 1000.0 / 30;

// Stands in for the player around the plane. Status codes are the one thing it acts on: the stop
// code sets a flag that later codes can't clear, and this ends the playback loop. The other calls
// do nothing or return fixed answers.
class Host final : public StageVideoHost {
public:
    bool dispatchStatus(const std::string& code, const std::string&) override
    {
        stopped = stopped || code == "NetStream.Play.Stop";
        return true;
    }
    void playStatusCompleted() override { }
    int32_t contentVersion() override { return 14; }
    void renderState(bool, const std::string&) override { }
    void setVisibility(bool) override { }
    void markPlatformSize(int32_t, int32_t, double) override { }
    bool fromMakersSite() override { return false; }
    std::string nativePathOf(const std::string&) override { return {}; }
    void invalidateView() override { }
    bool stopped = false;
};

// Gives the display list a view of exactly the movie's size, scaled or not, and hands it the plane
// to composite. It keeps a reference and owns nothing, so the plane must outlive it.
class PlaneView final : public coreplayer::StageViewPort {
public:
    explicit PlaneView(coreplayer::VideoPlane& plane) : m_plane(plane) { }
    void getClientRect(render::SRECT& out) override { out = { 0, kWidth, 0, kHeight }; }
    void getUnscaledClientRect(render::SRECT& out) override { getClientRect(out); }
    bool isFullScreen() override { return false; }
    coreplayer::VideoPlane* compositedVideoPlane() override { return &m_plane; }

private:
    coreplayer::VideoPlane& m_plane;
};

// The movie, made once in a folder of the benchmark's own (removed at exit).
struct Movie {
    Movie()
    {
        folder = fs::temp_directory_path() / ("qx-platform-playback-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        path = (folder / "movie.mp4").string();
        const qx::test::ToolRun made = qx::test::runTool({ "ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
            "testsrc2=size=1280x720:rate=30:duration=3", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3",
            "-c:v", "libx264", "-preset", "veryfast", "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart", path });
        ok = made.succeeded();
        if (ok) {
            // Timed from the start of the process to its end, so the figure also carries ffmpeg's
            // start-up, spread over the 90 frames.
            const auto start = std::chrono::steady_clock::now();
            ok = qx::test::runTool({ "ffmpeg", "-v", "error", "-nostdin", "-threads", "1", "-i", path, "-f", "null", "-" }).succeeded();
            ffmpegMsPerFrame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFrames;
        }
    }
    ~Movie() { fs::remove_all(folder); }
    fs::path folder;
    std::string path;
    bool ok = false;
    double ffmpegMsPerFrame = 0;
};

// Made on the first call. Callers must check ok, which is false if either the encoding or the
// timed decode failed.
Movie& movie()
{
    static Movie made;
    return made;
}

void PlayThroughTheStagePlane(benchmark::State& state)
{
    Movie& m = movie();
    if (!m.ok) {
        state.SkipWithError("ffmpeg could not make or decode the movie");
        return;
    }
    base::SpinLock lock;
    render::CpuPixelStore store(lock, kWidth, kHeight, render::kStoreArgb);
    // Held across the iterations and released after the last, so taking the lock is not part of a
    // frame's cost.
    store.lock(nullptr, 0);
    const render::SRECT bounds { 0, kWidth, 0, kHeight };
    int64_t frames = 0;
    double elapsedMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Host host;
        PlatformMediaInputs inputs;
        // Atomic because the plane gets this clock as a callback and decoding runs on the player's
        // own thread, while this loop moves the time on.
        std::atomic<double> now { 0 };
        std::unique_ptr<CTStageVideoView> plane = CTStageVideoView::create(&host, inputs, [&now] { return now.load(); });
        plane->setWaitForItems(true);
        coreplayer::DisplayList list(nullptr);
        const int32_t aa = coreplayer::DisplayList::antialiasFactorOf(&list);
        // The destination is in the display list's antialiased units, so the size is multiplied by
        // its factor: a factor of 4 would give 5120 x 2880.
        plane->setDestination({ 0, kWidth * aa, 0, kHeight * aa });
        PlaneView view(*plane);
        list.setView(&view);
        plane->play(::platform::pathToFileURL(m.path));
        // The limit of 360 turns, 12 seconds on the stepped clock for a 3 second movie, ends the
        // loop even if the stop code never comes.
        for (int32_t f = 0; f < 4 * kFrames && !host.stopped; ++f) {
            // The clock moves before the refresh, so the first refresh already asks for the time
            // one frame in.
            now += kFrameMs;
            plane->refresh();
            coreplayer::compositeStageVideo(list, store, bounds);
            // Counts turns of the loop, not distinct pictures, and adds up over the iterations as
            // elapsedMs does.
            ++frames;
        }
        // Detaches the view while it still exists; it is declared after the list and so is
        // destroyed before it.
        list.setView(nullptr);
        benchmark::DoNotOptimize(store.getPixels());
        // Includes creating the player and opening the file, but not the destructors, which run
        // after this line.
        elapsedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    store.unlock(false);
    state.counters["ms_per_frame"] = frames ? elapsedMs / double(frames) : 0;
    state.counters["frames"] = double(frames);
    state.counters["anchor_30fps_ms"] = kFrameMs;
    state.counters["ffmpeg_null_ms_per_frame"] = m.ffmpegMsPerFrame;
}

} // namespace

// Real time, because the decoding happens on another thread, whose work the main thread's
// processor time would leave out.
BENCHMARK(PlayThroughTheStagePlane)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
