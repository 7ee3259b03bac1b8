/*
 * Lends runMovie an in-memory stream in place of a file, then hands back its exit status with the
 * text, which lines() splits on demand.
 */
#pragma once
// Runs qvxrun's movie mode in process and keeps what it printed.

#include "tools/qvxrun/MovieRun.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {

struct MovieRunOutput {
    int status = -1;
    std::string text;

    // Empty text gives no lines, and a last line without a newline is still kept.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
};

inline MovieRunOutput runMovieCapturing(const MovieRunOptions& options)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    MovieRunOutput run;
    run.status = runMovie(options, out);
    // Closing comes first: only then are buffer and size final. The buffer is malloc's, so it is
    // freed after the copy.
    fclose(out);
    run.text.assign(buffer, size);
    free(buffer);
    return run;
}

} // namespace coreplayer::test
