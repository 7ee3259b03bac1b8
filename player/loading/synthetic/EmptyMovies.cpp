/*
 * Writes a 25-byte movie: 8 bytes of file header, a 9-byte zero rectangle, frame rate, frame
 * count, one ShowFrame and the end tag. The length is patched last, once every byte is counted.
 */
#include "player/loading/synthetic/EmptyMovies.h"

#include "player/loading/synthetic/MovieTags.h"
#include "player/loading/synthetic/MovieWriter.h"

namespace coreplayer {

std::vector<uint8_t> writeEmptyMovie(int32_t version)
{
    MovieWriter writer;
    writer.writeFileHeader(version);
    writer.writeRect({ 0, 0, 0, 0 });
    writer.writeU16(movie_tags::kTwelveFramesPerSecond);
    writer.writeU16(1);
    writer.beginTag(movie_tags::kShowFrame, false);
    writer.endTag();
    writer.writeU16(0);   // End
    writer.patchFileLength();
    return writer.take();
}

} // namespace coreplayer
