#pragma once
// One headless run of a movie as qvxrun makes it (120 frames on the
// manual clock, the summary line only): the summary's ms per frame (the
// frame steps and their paint, wall clock), negative when the run failed.
// The caller sets what differs between its runs on 'options'; with a
// render mode, 'screen' gets the summary's screen kind.

#include "tools/qvxrun/MovieRun.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace bench {

inline double movieMsPerFrame(const char* movie, coreplayer::MovieRunOptions options, std::string* screen = nullptr)
{
    options.path = movie;
    options.frames = 120;
    options.framesGiven = true;
    options.summary = true;
    FILE* out = std::tmpfile();
    if (!out)
        return -1;
    if (coreplayer::runMovie(options, out) != 0) {
        std::fclose(out);
        return -1;
    }
    std::rewind(out);
    char line[256] = {};
    double ms = -1;
    while (std::fgets(line, sizeof line, out)) {
        const std::string text = line;
        const size_t at = text.find("ms-per-frame=");
        if (text.rfind("summary:", 0) != 0 || at == std::string::npos)
            continue;
        ms = std::atof(text.c_str() + at + 13);
        const size_t kind = text.find(" screen=");
        if (screen && kind != std::string::npos)
            *screen = text.substr(kind + 8, text.find_first_of(" \n", kind + 8) - (kind + 8));
    }
    std::fclose(out);
    return ms;
}

inline double demoMsPerFrame(coreplayer::MovieRunOptions options, std::string* screen = nullptr)
{
    return movieMsPerFrame(QX_DEMO, std::move(options), screen);
}

} // namespace bench
