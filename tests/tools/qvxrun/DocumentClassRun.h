#pragma once
// A cliptest document class run by qvxrun in one render mode (the options
// tuned further when asked: a window, the descriptor's depth wish): the
// movie written into the test's folder, run for a number of frames with
// PNG frames, its "vm:" console lines and its last frame; nothing is left
// behind.

#include "tests/tools/qvxrun/ClipBlockMovie.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"
#include "tests/tools/qvxrun/PngRgb.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvxrun/MovieRun.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {

struct DocumentClassRun {
    std::vector<std::string> lines;   // the "vm:" lines
    std::string summary;              // the "summary:" line, when asked for
    RgbPicture last;                  // the last frame
};

inline DocumentClassRun runDocumentClass(const char* documentClass, const char* renderMode, int frames,
                                         const std::function<void(MovieRunOptions&)>& tune = nullptr)
{
    const std::string base = testing::TempDir() + documentClass + "-" + std::to_string(getpid());
    const std::vector<uint8_t> movie = clipBlockMovie(documentClass, {}, frames);
    std::ofstream(base + ".qvx", std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    MovieRunOptions options;
    options.path = base + ".qvx";
    options.frames = frames;
    options.framesGiven = true;
    options.renderMode = renderMode;
    options.pngDir = base;
    if (tune)
        tune(options);
    const MovieRunOutput output = runMovieCapturing(options);
    EXPECT_EQ(output.status, 0) << output.text;
    DocumentClassRun run;
    for (const std::string& line : output.lines())
        if (line.rfind("vm: ", 0) == 0)
            run.lines.push_back(line);
        else if (line.rfind("summary: ", 0) == 0)
            run.summary = line;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.png", frames - 1);
    run.last = readPngRgb(base + name);
    std::remove((base + ".qvx").c_str());
    std::filesystem::remove_all(base);
    return run;
}

// A Stage3D document class run on the direct-mode screen and its Graphics
// twin under the software renderer, both for 'frames' frames: the Stage3D
// run logs its request and its context, and both last frames are there
// and of the size 'width' × 'height' (fatal failures otherwise).
inline void runStage3DAndGraphics(const char* stage3DClass, const char* graphicsClass, int frames, uint32_t width,
                                  uint32_t height, DocumentClassRun& drawn3D, DocumentClassRun& drawn2D)
{
    drawn3D = runDocumentClass(stage3DClass, "direct", frames);
    EXPECT_EQ(drawn3D.lines, (std::vector<std::string> { "vm: request made", "vm: context3DCreate" }));
    drawn2D = runDocumentClass(graphicsClass, "cpu", frames);
    ASSERT_TRUE(drawn3D.last.error.empty() && !drawn3D.last.rgb.empty()) << drawn3D.last.error;
    ASSERT_TRUE(drawn2D.last.error.empty() && !drawn2D.last.rgb.empty()) << drawn2D.last.error;
    ASSERT_EQ(drawn3D.last.width, width);
    ASSERT_EQ(drawn3D.last.height, height);
    ASSERT_EQ(drawn2D.last.width, width);
    ASSERT_EQ(drawn2D.last.height, height);
}

} // namespace coreplayer::test
