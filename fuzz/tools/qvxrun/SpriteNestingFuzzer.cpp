// Timelines instantiated from written movies of sprites placing sprites
// (SpriteNesting.h): a sprite inside itself, cycles through others, chains
// past the nesting limit, removals between. Played in qvxrun's movie mode
// and drawn; no graph may crash, overflow the stack or hang.

#include "fuzz/tools/qvxrun/SpriteNesting.h"
#include "tools/qvxrun/MovieRun.h"
#include "fuzz/support/ScratchFile.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 3 * 4096)
        return 0;
    const std::vector<uint8_t> movie = coreplayer::fuzz::spriteNestingMovie(data, size);
    static const coreplayer::fuzz::ScratchFile scratch("sprite-nesting-fuzz", ".qvx");
    const std::string& path = scratch.path();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    }
    coreplayer::MovieRunOptions options;
    options.path = path;
    options.frames = coreplayer::fuzz::framesToPlay(data, size);
    FILE* sink = std::fopen("/dev/null", "w");
    coreplayer::runMovie(options, sink);
    std::fclose(sink);
    return 0;
}
