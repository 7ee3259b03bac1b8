#pragma once
// A cliptest document class run by qvxrun in one render mode: the movie
// written into the test's folder, run for a number of frames with PNG
// frames, its "vm:" console lines and its last frame; nothing is left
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
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {

struct DocumentClassRun {
    std::vector<std::string> lines;   // the "vm:" lines
    RgbPicture last;                  // the last frame
};

inline DocumentClassRun runDocumentClass(const char* documentClass, const char* renderMode, int frames)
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
    const MovieRunOutput output = runMovieCapturing(options);
    EXPECT_EQ(output.status, 0) << output.text;
    DocumentClassRun run;
    for (const std::string& line : output.lines())
        if (line.rfind("vm: ", 0) == 0)
            run.lines.push_back(line);
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.png", frames - 1);
    run.last = readPngRgb(base + name);
    std::remove((base + ".qvx").c_str());
    std::filesystem::remove_all(base);
    return run;
}

} // namespace coreplayer::test
