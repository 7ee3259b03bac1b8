#pragma once
// Runs a movie whose code is a compiled test block through qvxrun's movie
// mode, with the blocks of the content it loads registered and files in the
// run's bundle, and answers the lines the movie's code logged.

#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace coreplayer {

class CorePlayer;

struct BundleFile {
    const char* path;
    std::vector<uint8_t> bytes;
};

struct LoaderMovie {
    // The movie's code and its document class.
    const qorex::CompiledBlockDescriptor* code = nullptr;
    const char* documentClass = nullptr;
    int version = 18;
    // The blocks of the content the movie loads.
    std::vector<const qorex::CompiledBlockDescriptor*> loadedCode;
    std::vector<BundleFile> files;
    // Folders made in the run's bundle, each holding one empty file named
    // "entry" (a source that opens and then cannot be read).
    std::vector<std::string> folders;
    int frames = 4;
    // Each frame is written there as a PPM when given.
    std::string ppmDir;
    // Called with the run's player before the movie starts.
    std::function<void(CorePlayer&)> prepare;
};

// The "vm:" lines of the run, without their prefix; the run's status is
// expected to be 0.
std::string runLoaderMovie(const LoaderMovie& movie);

} // namespace coreplayer
