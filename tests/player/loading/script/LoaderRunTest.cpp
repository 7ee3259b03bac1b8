// Loader through movie code played by qvxrun's movie mode: the events of a
// loadBytes on the contentLoaderInfo and none on the Loader, init before
// complete, the header values, bytes that are no movie, and unload.

#include "tools/qvxrun/MovieRun.h"

#include "scriptblocks/loadertest/LoadertestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace coreplayer {
namespace {

// The "vm:" lines of a four-frame run of a movie whose document class is 'documentClass'.
std::string runLoaderMovie(const char* documentClass)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::loadertest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    w.symbolClass({{0, documentClass}});
    for (int i = 0; i < 4; ++i)
        w.showFrame();
    w.end();
    const std::vector<uint8_t> movie = w.finish();
    const std::string path = testing::TempDir() + documentClass + "-" + std::to_string(getpid()) + ".qvx";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::loadertest::descriptor);
    MovieRunOptions options;
    options.path = path;
    options.frames = 4;
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    const int status = runMovie(options, out);
    fclose(out);
    std::istringstream in(std::string(text, size));
    free(text);
    std::remove(path.c_str());
    EXPECT_EQ(status, 0);
    std::string lines;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("vm: ", 0) == 0)
            lines += line.substr(4) + "\n";
    }
    return lines;
}

TEST(LoaderRun, LoadBytesLogsOnTheContentLoaderInfoOnly)
{
    // The stream ends before the first frame: "complete" waits for "init".
    // Bytes that are no movie end without "init", so without "complete".
    EXPECT_EQ(runLoaderMovie("LoaderRoot"),
              "width before init: Error #2099\n"
              "loadBytes movie\n"
              "info progress 0/26\n"
              "info progress 26/26\n"
              "loadBytes returned\n"
              "close after loadBytes: IOError #2029\n"
              "frame 1\n"
              "info init\n"
              "info complete\n"
              "frame 2\n"
              "width: 200\n"
              "height: 100\n"
              "frameRate: 12\n"
              "qvxVersion: 13\n"
              "tavolaVersion: 2\n"
              "contentType: application/x-quintavel-zolvo\n"
              "bytesLoaded: 26\n"
              "bytesTotal: 26\n"
              "children: 1\n"
              "parameters differ: true\n"
              "loadBytes unknown\n"
              "info unload\n"
              "info progress 0/5\n"
              "info ioError 2124\n"
              "loadBytes returned\n"
              "frame 3\n"
              "width after unknown bytes: Error #2099\n"
              "unload\n"
              "children after unload: 0\n");
}

} // namespace
} // namespace coreplayer
