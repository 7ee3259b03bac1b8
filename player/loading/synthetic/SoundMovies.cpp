/*
 * Wraps MP3 data in movies, either whole as one event sound or piece by piece as a sound stream.
 * The event path scans the frames for a start offset and a sample count and writes a single tag.
 * The stream path holds incoming bytes in a ring, which each confirmed frame leaves as a ShowFrame
 * and a stream block. The ring, sample remainder and header flag last between wrap calls, so the
 * pieces of a stream must pass in order through the same wrapper.
 */
#include "player/loading/synthetic/SoundMovies.h"

#include "media/sound/Mp3FrameHeader.h"
#include "player/loading/sniff/Mp3FrameScan.h"
#include "player/loading/synthetic/MovieTags.h"
#include "player/loading/synthetic/MovieWriter.h"

#include <algorithm>

namespace coreplayer {

namespace {

using namespace movie_tags;

constexpr int32_t kHeaderBytes = 4;
constexpr int32_t kOutputRate = 44100;
// MP3 at 44 kHz, 16-bit, stereo: the format the decoder hands out.
constexpr uint32_t kMp3SoundFormat = 0x2F;
// The frame rate field: after the 8-byte file header and a 9-byte RECT.
constexpr int32_t kFrameRateOffset = 17;
constexpr uint32_t kStreamFrameCount = 1000;

void writeMovieStart(MovieWriter& writer, int32_t version, int32_t side, uint32_t frameCount)
{
    writer.writeFileHeader(version);
    writer.writeRect({0, side, 0, side});
    writer.writeU16(kTwelveFramesPerSecond);
    writer.writeU16(frameCount);
}

void writeShowFrame(MovieWriter& writer)
{
    writer.beginTag(kShowFrame, false);
    writer.endTag();
}

// A stream block of 'length' bytes (zeros when 'data' is null).
void writeStreamBlock(MovieWriter& writer, uint32_t samples, const uint8_t* data, int32_t length)
{
    writer.beginTag(kSoundStreamBlock, true);
    writer.writeU32(0);
    writer.writeU16(samples);
    writer.writeU16(samples);
    if (data) {
        writer.writeBytes(data, length);
    } else {
        for (int32_t i = 0; i < length; ++i)
            writer.writeU8(0);
    }
    writer.endTag();
}

// Only 7 and 8 are kept; 9 and later also become 6.
int32_t streamMovieVersion(int32_t movieVersion) { return movieVersion == 8 || movieVersion == 7 ? movieVersion : 6; }

}

Mp3Run scanMp3Run(const uint8_t* data, int32_t length)
{
    Mp3Run run;
    const int32_t first = findMp3Frame(data, length);
    if (first < 0)
        return run;
    run.start = first;
    media::Mp3FrameInfo frame;
    // Steps from header to header by frame length, and stops at one that does not parse or when
    // fewer than four bytes are left. The 64-bit position cannot overflow near the end of long
    // data.
    for (int64_t at = first; length - at > 3 && media::Mp3FrameHeader::parse(data + at, frame); at += frame.frameBytes()) {
        if (!run.sampleRate)
            run.sampleRate = frame.sampleRate;
        run.samples += frame.samplesPerFrame;
    }
    return run;
}

uint32_t eventSoundSampleCount(const Mp3Run& run)
{
    if (!run.sampleRate)
        return 0;
    // Rescales to 44,100 Hz and rounds: 1,152 samples at 48,000 Hz give 1058.4, so 1,058.
    return uint32_t(double(run.samples) * (double(kOutputRate) / double(run.sampleRate)) + 0.5);
}

std::vector<uint8_t> writeEventSoundMovie(const uint8_t* mp3, int32_t length, int32_t version)
{
    const Mp3Run run = scanMp3Run(mp3, length);
    MovieWriter writer;
    writeMovieStart(writer, version, 20, 1);
    writer.beginTag(kDefineSoundWithFlags, true);
    writer.writeU32(0);
    writer.writeU16(1);
    writer.writeU8(kMp3SoundFormat);
    writer.writeU32(eventSoundSampleCount(run));
    writer.writeU16(0);
    writer.writeBytes(mp3 + run.start, length - run.start);
    writer.endTag();
    writer.patchFileLength();
    return writer.take();
}

void Mp3StreamWrapper::put(const uint8_t* data, int32_t length)
{
    // Room is not checked here: wrap admits a chunk only when it fits, as unread bytes would
    // otherwise be overwritten.
    for (int32_t i = 0; i < length; ++i) {
        m_ring[size_t(m_write)] = data[i];
        m_write = (m_write + 1) % kRingCapacity;
    }
    m_count += length;
}

void Mp3StreamWrapper::drop(int32_t length)
{
    m_read = (m_read + length) % kRingCapacity;
    m_count -= length;
}

bool Mp3StreamWrapper::frameHeaderAt(int32_t offset, media::Mp3FrameInfo& out) const
{
    // Copied out because parse needs the bytes side by side, while a header may straddle the end
    // of the ring. The caller must hold offset + 4 bytes.
    const uint8_t header[kHeaderBytes] = {at(offset), at(offset + 1), at(offset + 2), at(offset + 3)};
    return header[0] == 0xFF && media::Mp3FrameHeader::parse(header, out);
}

std::vector<uint8_t> Mp3StreamWrapper::wrap(const uint8_t* data, int32_t length, int32_t movieVersion, double clockMs)
{
    if (!data || length <= 0)
        return {};
    if (m_ring.empty())
        m_ring.assign(size_t(kRingCapacity), 0);
    MovieWriter writer;
    bool headerThisPiece = false;
    int32_t pieceFrames = 0;
    double pieceDurationMs = 0;
    std::vector<uint8_t> frameBytes;
    for (int32_t offset = 0; offset < length;) {
        const int32_t chunk = std::min(kChunkBytes, length - offset);
        if (chunk <= kRingCapacity - m_count)
            put(data + offset, chunk);
        offset += chunk;
        const bool moreToCome = offset < length;
        while (m_count >= kHeaderBytes) {
            media::Mp3FrameInfo frame;
            if (!frameHeaderAt(0, frame)) {
                drop(1);
                continue;
            }
            const int32_t frameLength = frame.frameBytes();
            // A frame is judged only when it is held whole and, unless the data ends exactly
            // there, the next header is held too. For a 417-byte frame in the last chunk, 417
            // bytes are enough, 419 wait, and 421 let the next header be tested.
            if (m_count < frameLength || (moreToCome && m_count < frameLength + kHeaderBytes)
                || (m_count > frameLength && m_count < frameLength + kHeaderBytes))
                break;
            media::Mp3FrameInfo next;
            // Without a second header the first counts as a chance match, and the search resumes
            // one byte on.
            if (m_count >= frameLength + kHeaderBytes && !frameHeaderAt(frameLength, next)) {
                drop(1);
                continue;
            }
            if (frameLength > kMaxFrameBytes) {
                drop(kMaxFrameBytes);
                break;
            }
            frameBytes.resize(size_t(frameLength));
            for (int32_t i = 0; i < frameLength; ++i)
                frameBytes[size_t(i)] = at(i);
            drop(frameLength);
            // The remainder carries over so that rounding down does not add up to a drift. Three
            // 1,152-sample frames at 48,000 Hz give 1,058, 1,058 and 1,059, with remainders
            // 19,200, 38,400 and 9,600.
            const int64_t scaled = int64_t(m_sampleRemainder) + int64_t(frame.samplesPerFrame) * kOutputRate;
            const uint32_t samples = uint32_t(scaled / frame.sampleRate);
            m_sampleRemainder = int32_t(scaled % frame.sampleRate);

            // The movie start and stream head go out once per stream, with its first confirmed
            // frame; later pieces hold only tags.
            const bool first = !m_headerWritten;
            if (first) {
                m_framesWritten = 0;
                writeMovieStart(writer, streamMovieVersion(movieVersion), 200, kStreamFrameCount);
                m_startTimeMs = clockMs;
                writer.beginTag(kSoundStreamHead, true);
                writer.writeU32(0);
                writer.writeU8(kMp3SoundFormat);
                writer.writeU8(kMp3SoundFormat);
                writer.writeU16(samples);
                writer.writeU16(0);
                writer.endTag();
                m_lastFrameDurationMs = frame.durationMs;
                headerThisPiece = true;
            }
            writeShowFrame(writer);
            if (first && frameLength >= 1)
                writeStreamBlock(writer, samples, nullptr, frameLength);
            writeStreamBlock(writer, samples, frameBytes.data(), frameLength);
            m_headerWritten = true;
            ++m_framesWritten;
            ++pieceFrames;
            pieceDurationMs += frame.durationMs;
        }
    }
    m_totalDurationMs += pieceDurationMs;
    if (pieceFrames > 0)
        m_frameIntervalMs = pieceDurationMs / pieceFrames;
    // Only the piece with the movie start has the frame rate at this offset; in a later one the
    // patch would overwrite tag data. Ten frames lasting 261.2 ms give 38.28, cut to 38 and stored
    // as 0x2600.
    if (writer.length() > 0 && headerThisPiece && pieceDurationMs > 0)
        writer.patchU16(kFrameRateOffset, uint32_t(pieceFrames * 1000.0 / pieceDurationMs) << 8);
    // Empty when no frame was completed; bytes still in the ring wait for the next call.
    return writer.take();
}

} // namespace coreplayer
