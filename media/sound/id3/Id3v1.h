#pragma once
// The 128-byte ID3v1 block ("TAG") at the end of MP3 data: each text field
// taken with its stated length, ended at a NUL and stripped of trailing
// spaces, tabs, carriage returns and line feeds. Version 1.1 keeps a track
// number in the comment's last two bytes (byte 125 zero).

#include <cstddef>
#include <cstdint>
#include <string>

namespace media {

struct Id3v1Fields {
    std::string songName;
    std::string artist;
    std::string album;
    std::string year;
    std::string comment;
    // Empty for version 1.0; the track byte in decimal for 1.1 ("0" too).
    std::string track;
    std::string genre;
};

// Calls visit(name, text) for each field in block order: "songName",
// "artist", "album", "year", "comment", "track" (version 1.1 only), "genre".
template<class Visit> void forEachId3v1Field(const Id3v1Fields& fields, Visit visit)
{
    visit("songName", fields.songName);
    visit("artist", fields.artist);
    visit("album", fields.album);
    visit("year", fields.year);
    visit("comment", fields.comment);
    if (!fields.track.empty())
        visit("track", fields.track);
    visit("genre", fields.genre);
}

// False when the last 128 bytes of the data are not an ID3v1 block.
bool readId3v1(const uint8_t* data, size_t length, Id3v1Fields& fields);

} // namespace media
