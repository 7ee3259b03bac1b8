// Movies whose tags come from the input, after a first frame that hands
// over the clip tests' block and binds its FuzzRoot as the document class:
// FuzzRoot reads the scenes and labels, goes to every label and scene and
// switches each button child through its modes. Scene tables, labels and
// button records that lie must not crash or hang; the run is qvxrun's
// movie mode for a few frames.

#include "tools/qvxrun/MovieRun.h"
#include "fuzz/support/ScratchFile.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    static const qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 2000, 0, 2000}, 24 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    w.symbolClass({{0, "FuzzRoot"}});
    // The input's tags join the first frame.
    w.rawBytes(std::span<const uint8_t>(data, size));
    w.showFrame().showFrame().end();
    const std::vector<uint8_t> movie = w.finish();
    static const coreplayer::fuzz::ScratchFile scratch("timeline-classes-fuzz", ".qvx");
    const std::string& path = scratch.path();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    }
    coreplayer::MovieRunOptions options;
    options.path = path;
    options.frames = 3;
    FILE* sink = std::fopen("/dev/null", "w");
    coreplayer::runMovie(options, sink);
    std::fclose(sink);
    return 0;
}
