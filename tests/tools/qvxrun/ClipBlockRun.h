#pragma once
// A writer-made movie of two frames whose document class is a class of the
// cliptest block, run by qvxrun's movie mode in process with pointer lines.

#include "tools/qvxrun/MovieRun.h"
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

// 'placed': names of empty one-frame sprites placed on frame 1, at depths 1, 2, ...
// 'frames': the main timeline's frame count.
inline std::vector<uint8_t> clipBlockMovie(const char* documentClass, std::initializer_list<const char*> placed = {}, int frames = 2)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    uint16_t depth = 0;
    for (const char* name : placed) {
        ++depth;
        qvx::TagList sprite;
        sprite.showFrame();
        w.defineSprite(depth, sprite);
        qvx::Placement p;
        p.depth = depth;
        p.character = depth;
        p.name = name;
        w.placeObject(p);
    }
    w.doTvxReference(block);
    w.symbolClass({{0, documentClass}});
    for (int i = 0; i < frames; ++i)
        w.showFrame();
    w.end();
    return w.finish();
}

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

inline ClipBlockRun runClipBlockMovie(const char* documentClass, const std::string& input, int frames = 2, bool summary = false)
{
    return runClipBlockMovie(clipBlockMovie(documentClass), documentClass, input, frames, summary);
}

} // namespace coreplayer::test
