#pragma once
// The description of a sound that a channel plays. The timeline's sound
// tags, the script Sound and the stream players make them; the mixer and the
// decoders read them. The data is borrowed: its owner (the movie, a loaded
// stream, a script byte array) keeps it alive while a channel plays it.

#include <cstdint>

namespace media {


struct SoundDef {
    // The format word (SoundFormat.h).
    uint32_t format = 0;
    // The movie whose bytes hold the data, as the mixer's stopMovie names it;
    // null for data of other owners.
    const void* movie = nullptr;
    // Frames at the sound's own rate.
    int32_t sampleCount = 0;
    const uint8_t* data = nullptr;
    int32_t dataLength = 0;
    // MP3: the frames the decoder skips at the start.
    int32_t latencySeek = 0;
    // Progressively loaded sounds.
    bool loadedCompletely = false;
    bool starved = false;
    // Stream sounds: frames per block; 0 otherwise.
    int32_t samplesPerBlock = 0;
    // Stream sounds: the block came from a network stream.
    bool fromNetworkStream = false;
    // What validateSampleCount computed the data holds, in frames at the
    // sound's own rate.
    double durationSamples = 0;
    // Non-zero when the end of a legacy event sound of this definition is
    // to be reported.
    uint32_t completion = 0;
    // The linkage name of an exported definition (legacy stop by name),
    // borrowed like the data; null when not exported.
    const char* linkageName = nullptr;
};

// Lowers the declared sample count to what the data holds, and keeps that
// duration in 'durationSamples'. PCM: whole frames; ADPCM: codes of the
// size the first byte gives (none when there is no data); MP3: the frames'
// samples at the declared rate; Nellymoser: 4 samples a byte. Other codecs
// keep their count.
void validateSampleCount(SoundDef& def);

// The definition of a movie's sound asset from the body of its DefineSound
// tag after the character id: the format byte, the sample count (u32), for
// MP3 the seek samples (s16), then the data, which 'def' borrows. The count
// is lowered by validateSampleCount. False, with 'def' untouched, for a body
// too short for its header or a format byte the decoders do not take.
bool soundDefFromTagBody(const uint8_t* body, int32_t length, SoundDef& def);

// Format bytes 0-143 and 160-191: codecs 0 to 8, 10 and 11.
constexpr bool isSupportedFormatByte(uint32_t formatByte)
{
    return formatByte < 144 || (formatByte >= 160 && formatByte < 192);
}

} // namespace media
