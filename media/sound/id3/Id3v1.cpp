#include "media/sound/id3/Id3v1.h"

#include <cstring>

namespace media {

namespace {
std::string field(const uint8_t* block, size_t at, size_t length)
{
    size_t n = 0;
    while (n < length && block[at + n] != 0)
        ++n;
    std::string text(reinterpret_cast<const char*>(block + at), n);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}
}

bool readId3v1(const uint8_t* data, size_t length, Id3v1Fields& fields)
{
    if (!data || length < 128)
        return false;
    const uint8_t* block = data + length - 128;
    if (std::memcmp(block, "TAG", 3) != 0)
        return false;
    fields.songName = field(block, 3, 30);
    fields.artist = field(block, 33, 30);
    fields.album = field(block, 63, 30);
    fields.year = field(block, 93, 4);
    const bool hasTrack = block[125] == 0;
    fields.comment = field(block, 97, hasTrack ? 28 : 30);
    fields.track = hasTrack ? std::to_string(block[126]) : std::string();
    fields.genre = std::to_string(block[127]);
    return true;
}

} // namespace media
