#include "player/loading/container/MovieHeader.h"

#include "player/loading/parser/StreamParser.h"

namespace coreplayer {

bool parseMovieHeader(StreamParser& parser, int32_t available, MovieHeader& out)
{
    if (available <= MovieHeader::kMinimumBytes)
        return false;
    parser.getRect(out.frame);
    out.rate = parser.getWord();
    out.frameCount = parser.getWord();
    out.firstTagPosition = parser.position();
    return true;
}

} // namespace coreplayer
