/*
 * Derives the frame interval and display name from the stored fields.
 */
#include "player/core/movie/RootMovie.h"

#include "player/core/clock/FrameClock.h"

namespace coreplayer {

double RootMovie::frameInterval() const
{
    return frameIntervalForRate(frameRate);
}

std::string RootMovie::fileName() const
{
    if (url.empty())
        return "Unknown";
    size_t slash = url.rfind('/');
    // "a/b" gives "b"; "a/" gives an empty name.
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

} // namespace coreplayer
