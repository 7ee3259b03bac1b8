#pragma once
// A cliptest movie (ClipBlockMovie.h) run by qvxrun's movie mode in process
// with pointer lines.

#include "tools/qvxrun/MovieRun.h"
#include "tests/tools/qvxrun/ClipBlockMovie.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace coreplayer::test {

struct ClipBlockRun {
    int status = -1;
    std::string lines;   // the "input:" and "vm:" lines
    std::string withCursor;   // the same with the "cursor:" lines among them
};

// 'input' empty: no pointer lines. 'summary': played as for a person.
// 'prepare' sets up the player before the movie loads.
inline ClipBlockRun runClipBlockMovie(const std::vector<uint8_t>& movie, const char* documentClass, const std::string& input,
                                      int frames = 2, bool summary = false,
                                      std::function<void(CorePlayer&)> prepare = {})
{
    const std::string base = testing::TempDir() + documentClass + "-" + std::to_string(getpid());
    {
        std::ofstream(base + ".qvx", std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
        std::ofstream(base + ".txt", std::ios::binary) << input;
    }
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    MovieRunOptions options;
    options.path = base + ".qvx";
    if (!input.empty())
        options.inputPath = base + ".txt";
    options.frames = frames;
    options.summary = summary;
    options.prepare = std::move(prepare);
    const MovieRunOutput output = runMovieCapturing(options);
    ClipBlockRun run;
    run.status = output.status;
    std::remove((base + ".qvx").c_str());
    std::remove((base + ".txt").c_str());
    for (const std::string& line : output.lines()) {
        const bool logged = line.rfind("input: ", 0) == 0 || line.rfind("vm: ", 0) == 0;
        if (logged)
            run.lines += line + "\n";
        if (logged || line.rfind("cursor: ", 0) == 0)
            run.withCursor += line + "\n";
    }
    return run;
}

// 'movie' played for 'frames' frames, each frame written to 'pngDir' as
// frame-NNNN.png (the caller removes the folder); 'adjust' may change the
// run's other options.
inline MovieRunOutput runClipBlockMovieToPngs(const std::vector<uint8_t>& movie, const std::string& pngDir, int frames,
                                              const std::function<void(MovieRunOptions&)>& adjust = {})
{
    const std::string moviePath = pngDir + ".qvx";
    std::ofstream(moviePath, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    MovieRunOptions options;
    options.path = moviePath;
    options.frames = frames;
    options.pngDir = pngDir;
    if (adjust)
        adjust(options);
    MovieRunOutput output = runMovieCapturing(options);
    std::remove(moviePath.c_str());
    return output;
}

inline ClipBlockRun runClipBlockMovie(const char* documentClass, const std::string& input, int frames = 2, bool summary = false)
{
    return runClipBlockMovie(clipBlockMovie(documentClass), documentClass, input, frames, summary);
}

} // namespace coreplayer::test
