// Loss and return of the GL context in the middle of a run: after a frame
// the screen's GL context lets go of every GPU resource (the renderer,
// the layer or screen texture, the drawable's storage) and comes back;
// the next frame, made again at the size the view still asks, equals the
// frame of an undisturbed run, in render modes gpu (with the shapes drawn
// by the GPU renderer too, whose entries are read again; and with text
// whose glyph images the quad atlas places and uploads again) and direct.

#include "player/session/PlayerSession.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/display/GpuModeDisplayContext.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"
#include "tools/qvxrun/MovieRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The run's frames 1 and 2 as PPM files in 'dir'; with 'loseAfter' the
// GL context is lost and restored after that frame. The screen kind the
// run had, -1 when it had none; 'counts' what the GPU renderer drew itself.
struct GpuCounts {
    int64_t draws = 0;       // shapes
    int64_t glyphRuns = 0;   // glyph runs among them
    int64_t filtered = 0;    // filtered nodes whose chains it ran
};

int runFrames(const fs::path& dir, const char* movie, const char* mode, bool cpuShapes, int loseAfter, bool& lost,
    GpuCounts& counts)
{
    coreplayer::MovieRunOptions options;
    options.path = movie;
    options.frames = 3;
    options.framesGiven = true;
    options.renderWorkers = 0;
    options.renderMode = mode;
    options.cpuShapes = cpuShapes;
    options.ppmDir = dir.string();
    options.snapshots = {1, 2};
    int kind = -1;
    options.afterFrame = [&](coreplayer::CorePlayer& player, int frame) {
        auto* session = dynamic_cast<coreplayer::PlayerSession*>(player.frameSession());
        coreplayer::DisplayContext* screen = session ? session->screen() : nullptr;
        if (!screen)
            return;
        kind = int(screen->kind());
        if (const auto* gpu = dynamic_cast<const render::GpuModeDisplayContext*>(screen)) {
            counts = {gpu->gpuDrawnShapes(), gpu->gpuDrawnGlyphRuns(), gpu->gpuFilteredNodes()};
        }
        auto* gl = dynamic_cast<render::GLDisplayContext*>(screen);
        if (frame != loseAfter || !gl)
            return;
        gl->releaseGpu();
        lost = screen->getScreenSurface() && screen->getScreenSurface()->width() == 0 && gl->initialize();
    };
    fs::create_directories(dir);
    FILE* out = std::tmpfile();
    if (!out)
        return -1;
    const int status = coreplayer::runMovie(options, out);
    std::fclose(out);
    return status == 0 ? kind : -1;
}

TEST(GlLossRun, TheFrameAfterALossEqualsTheUndisturbedOne)
{
    const fs::path root = qx::test::temporaryPath("frames");
    const struct {
        const char* name;
        const char* movie;
        const char* mode;
        bool cpuShapes;
        coreplayer::DisplayContextKind kind;
    } cases[] = {{"gpu-cpu-shapes", QX_GPU_PICTURES, "gpu", true, coreplayer::DisplayContextKind::Gpu},
        {"gpu", QX_GPU_PICTURES, "gpu", false, coreplayer::DisplayContextKind::Gpu},
        {"gpu-text", QX_GPU_TEXT, "gpu", false, coreplayer::DisplayContextKind::Gpu},
        {"direct", QX_GPU_PICTURES, "direct", true, coreplayer::DisplayContextKind::Direct}};
    int64_t drawnWithout = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool unused = false, lost = false;
        GpuCounts steady, after;
        ASSERT_EQ(runFrames(root / c.name / "steady", c.movie, c.mode, c.cpuShapes, -1, unused, steady), int(c.kind));
        ASSERT_EQ(runFrames(root / c.name / "lost", c.movie, c.mode, c.cpuShapes, 1, lost, after), int(c.kind));
        EXPECT_TRUE(lost) << "the screen was emptied and the context restored";
        if (c.movie == std::string(QX_GPU_TEXT)) {
            // The frame after the loss is drawn whole, its text through
            // the new renderer's atlas.
            EXPECT_GT(steady.glyphRuns, 0);
            EXPECT_GE(after.glyphRuns, steady.glyphRuns) << "the text is drawn through the atlas after the loss too";
        } else if (c.cpuShapes) {
            drawnWithout = std::max(drawnWithout, steady.draws);
            // The frame after the loss is drawn whole, the filtered sprite
            // filtered by the new renderer.
            if (c.kind == coreplayer::DisplayContextKind::Gpu) {
                EXPECT_GT(after.filtered, steady.filtered) << "the filters run on the GPU after the loss too";
            }
        } else {
            EXPECT_GT(after.draws, drawnWithout) << "the picture's rectangles are shapes the GPU draws";
        }
        for (const char* frame : {"frame-0001.ppm", "frame-0002.ppm"}) {
            const std::string steady = qx::test::readFile(root / c.name / "steady" / frame);
            ASSERT_FALSE(steady.empty()) << frame;
            EXPECT_TRUE(steady == qx::test::readFile(root / c.name / "lost" / frame)) << frame << " differs after the loss";
        }
    }
}

} // namespace
