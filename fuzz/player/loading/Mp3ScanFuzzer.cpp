// Outside bytes as MP3: every header read, the frame scan, the event-sound
// movie and the streamed movie. The first byte seeds the piece sizes; the
// rest is the file. A found frame must start with a valid header, a scan
// resumed piece by piece must agree with a whole scan, the
// event sound must carry the file from that frame on, and every stream
// block must hold one whole frame, in file order, each taken once.

#include "fuzz/support/FuzzCheck.h"
#include "media/sound/Mp3FrameHeader.h"
#include "player/loading/sniff/Mp3FrameScan.h"
#include "player/loading/synthetic/SoundMovies.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace coreplayer;

namespace {

uint32_t u16At(const std::vector<uint8_t>& b, size_t at) { return b[at] | uint32_t(b[at + 1]) << 8; }
uint32_t u32At(const std::vector<uint8_t>& b, size_t at) { return u16At(b, at) | u16At(b, at + 2) << 16; }

struct StreamCheck {
    bool headerSeen = false;
    bool silentSeen = false;
    int32_t blocks = 0;
    std::vector<uint8_t> frames;

    void take(const std::vector<uint8_t>& movie)
    {
        size_t at = 0;
        if (!movie.empty() && !headerSeen) {
            fuzz::fuzzCheck(movie.size() >= 21 && std::memcmp(movie.data(), "XVQ", 3) == 0 && u32At(movie, 4) == 0);
            headerSeen = true;
            at = 21;
        }
        while (at < movie.size()) {
            fuzz::fuzzCheck(at + 2 <= movie.size());
            const uint32_t head = u16At(movie, at);
            at += 2;
            uint32_t length = head & 0x3f;
            if (length == 0x3f) {
                fuzz::fuzzCheck(at + 4 <= movie.size());
                length = u32At(movie, at);
                at += 4;
            }
            fuzz::fuzzCheck(at + length <= movie.size());
            if (head >> 6 == 19) {
                fuzz::fuzzCheck(length > 4);
                const uint8_t* frame = movie.data() + at + 4;
                const size_t frameLength = length - 4;
                if (!silentSeen) {
                    silentSeen = true;
                    fuzz::fuzzCheck(std::all_of(frame, frame + frameLength, [](uint8_t c) { return c == 0; }));
                } else {
                    media::Mp3FrameInfo info;
                    fuzz::fuzzCheck(frameLength >= 4 && media::Mp3FrameHeader::parse(frame, info) && size_t(info.frameBytes()) == frameLength);
                    frames.insert(frames.end(), frame, frame + frameLength);
                    ++blocks;
                }
            }
            at += length;
        }
    }
};

// True when 'needle' occurs in 'hay' in order, as a subsequence of runs.
bool isSubsequence(const std::vector<uint8_t>& needle, const uint8_t* hay, size_t size)
{
    size_t j = 0;
    for (size_t i = 0; i < size && j < needle.size(); ++i)
        if (hay[i] == needle[j])
            ++j;
    return j == needle.size();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint32_t seed = data[0];
    ++data;
    --size;
    const int32_t length = int32_t(size);

    for (size_t at = 0; at + 4 <= size; ++at) {
        media::Mp3FrameInfo info;
        if (media::Mp3FrameHeader::parse(data + at, info))
            fuzz::fuzzCheck(info.frameBits > 0 && info.frameBits % 8 == 0 && info.samplesPerFrame > 0 && info.sampleRate >= 8000);
        else
            fuzz::fuzzCheck(info.frameBits == 0 && info.sampleRate == 0);
    }

    const int32_t found = findMp3Frame(data, length);
    media::Mp3FrameInfo first;
    if (found >= 0)
        fuzz::fuzzCheck(media::Mp3FrameHeader::parse(data + found, first));

    // A scan resumed piece by piece answers as a scan of everything held.
    int32_t from = 0;
    uint32_t pieces = seed * 40503u + 7;
    for (int32_t have = 0; have < length;) {
        pieces = pieces * 1103515245u + 12345u;
        have = std::min<int32_t>(length, have + int32_t(1 + (pieces >> 16) % 3000));
        const int32_t resumed = findMp3Frame(data, have, from, &from);
        fuzz::fuzzCheck(resumed == findMp3Frame(data, have));
        fuzz::fuzzCheck(from >= 0 && from <= have);
        if (resumed >= 0)
            break;
    }

    const std::vector<uint8_t> event = writeEventSoundMovie(data, length, 9);
    fuzz::fuzzCheck(u32At(event, 4) == event.size());
    const size_t start = found >= 0 ? size_t(found) : 0;
    fuzz::fuzzCheck(event.size() >= 21 + 6 + 9 && event.size() - (21 + 6 + 9) == size - start);
    fuzz::fuzzCheck(std::memcmp(event.data() + 21 + 6 + 9, data + start, size - start) == 0);

    Mp3StreamWrapper wrapper;
    StreamCheck stream;
    uint32_t state = seed * 2654435761u + 1;
    for (size_t at = 0; at < size;) {
        state = state * 1103515245u + 12345u;
        const size_t piece = std::min(size - at, size_t(1 + (state >> 16) % 12000));
        stream.take(wrapper.wrap(data + at, int32_t(piece), int32_t(seed % 12), 0));
        at += piece;
    }
    fuzz::fuzzCheck(stream.blocks == wrapper.framesWritten());
    fuzz::fuzzCheck(wrapper.bufferedBytes() >= 0 && wrapper.bufferedBytes() <= Mp3StreamWrapper::kRingCapacity);
    fuzz::fuzzCheck(isSubsequence(stream.frames, data, size));
    return 0;
}
