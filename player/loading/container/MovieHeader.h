#pragma once
// The movie header that follows the file header: frame rectangle (twips),
// frame rate (8.8 frames per second) and frame count.

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace coreplayer {

class StreamParser;

struct MovieHeader {
    // More bytes than this must have arrived before the header is read.
    static constexpr int32_t kMinimumBytes = 20;

    render::SRECT frame { 0, 1440, 0, 1440 };
    uint16_t rate = 0;   // 8.8
    uint16_t frameCount = 0;
    int32_t firstTagPosition = 0;

    double framesPerSecond() const { return rate / 256.0; }
    // Milliseconds per frame; 1.0 for a rate of 0.
    double frameInterval() const { return rate ? 1000.0 / framesPerSecond() : 1.0; }
};

// Reads the header at the parser's position once more than kMinimumBytes
// are available; false (nothing read) before that.
bool parseMovieHeader(StreamParser& parser, int32_t available, MovieHeader& out);

} // namespace coreplayer
