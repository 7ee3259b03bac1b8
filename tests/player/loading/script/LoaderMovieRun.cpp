/*
 * Builds a movie in memory that refers to its code by block identifier, writes it and its bundle
 * to the temporary directory, plays it and returns the logged lines. The scoped blocks are
 * registered before the run and stay so until the function returns, since the movie and the
 * content it loads are resolved against them.
 */
#include "tests/player/loading/script/LoaderMovieRun.h"

#include "tools/qvx/QvxWriter.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"
#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace coreplayer {

std::string runLoaderMovie(const LoaderMovie& movie)
{
    qvx::CompiledBlockId block;
    std::copy_n(movie.code->identifier, block.size(), block.begin());
    qvx::QvxWriter w(movie.version, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    w.symbolClass({{0, movie.documentClass}});
    for (int i = 0; i < movie.frames; ++i)
        w.showFrame();
    w.end();
    const std::vector<uint8_t> bytes = w.finish();
    // The process id keeps test processes that run side by side out of each other's files.
    const std::string name = std::string(movie.documentClass) + "-" + std::to_string(getpid());
    const std::string path = testing::TempDir() + name + ".qvx";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    qorex::ScopedCompiledBlock code(movie.code);
    std::vector<std::unique_ptr<qorex::ScopedCompiledBlock>> loadedCode;
    for (const qorex::CompiledBlockDescriptor* loaded : movie.loadedCode)
        loadedCode.push_back(std::make_unique<qorex::ScopedCompiledBlock>(loaded));
    const std::string sandbox = testing::TempDir() + name + "-sandbox";
    std::filesystem::create_directories(sandbox + "/bundle");
    // Files are written straight into the bundle, before the extra folders exist, so a path with a
    // subfolder would not be written.
    for (const BundleFile& file : movie.files)
        std::ofstream(sandbox + "/bundle/" + file.path, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
    for (const std::string& folder : movie.folders) {
        std::filesystem::create_directories(sandbox + "/bundle/" + folder);
        std::ofstream(sandbox + "/bundle/" + folder + "/entry");
    }
    MovieRunOptions options;
    options.path = path;
    options.sandbox = sandbox;
    options.frames = movie.frames;
    options.ppmDir = movie.ppmDir;
    options.prepare = movie.prepare;
    const test::MovieRunOutput run = test::runMovieCapturing(options);
    // Removed before the status is checked, so a failed run leaves no files behind.
    std::remove(path.c_str());
    std::filesystem::remove_all(sandbox);
    EXPECT_EQ(run.status, 0);
    std::string lines;
    for (const std::string& line : run.lines()) {
        // Takes lines that begin with the prefix: "vm: frame 1" becomes "frame 1", and other
        // output is dropped.
        if (line.rfind("vm: ", 0) == 0)
            lines += line.substr(4) + "\n";
    }
    return lines;
}

} // namespace coreplayer
