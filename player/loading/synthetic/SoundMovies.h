#pragma once
// The movies a loaded MP3 file becomes. An event sound is the whole file
// defined as sound 1, wrapped once the load ends. A streamed sound is
// wrapped piece by piece: each complete frame becomes one movie frame with
// one stream block, so the sound plays while it loads.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media { struct Mp3FrameInfo; }

namespace coreplayer {


// Where the MPEG audio of a file starts and how many samples its run of
// consecutive frames holds; start 0 and no samples when no frame is found.
struct Mp3Run {
    int32_t start = 0;
    int64_t samples = 0;
    int32_t sampleRate = 0;
};
Mp3Run scanMp3Run(const uint8_t* data, int32_t length);

// The run's sample count at 44.1 kHz, rounded.
uint32_t eventSoundSampleCount(const Mp3Run& run);

// 'version' is the movie's version byte (imageMovieVersion).
std::vector<uint8_t> writeEventSoundMovie(const uint8_t* mp3, int32_t length, int32_t version);

class Mp3StreamWrapper {
public:
    static constexpr int32_t kRingCapacity = 10000;
    static constexpr int32_t kChunkBytes = 5000;
    // Frames longer than this are skipped.
    static constexpr int32_t kMaxFrameBytes = 1050;

    // The movie bytes for one piece: the file header and stream head before
    // the first frame, then a ShowFrame and a block per complete frame.
    // Empty when no frame completed. 'clockMs' is the player's clock.
    std::vector<uint8_t> wrap(const uint8_t* data, int32_t length, int32_t movieVersion, double clockMs);

    bool headerWritten() const { return m_headerWritten; }
    int32_t framesWritten() const { return m_framesWritten; }
    double totalDurationMs() const { return m_totalDurationMs; }
    // The average frame duration of the last piece that wrote frames.
    double frameIntervalMs() const { return m_frameIntervalMs; }
    double lastFrameDurationMs() const { return m_lastFrameDurationMs; }
    double startTimeMs() const { return m_startTimeMs; }
    int32_t bufferedBytes() const { return m_count; }
    void loadEnded() { m_startTimeMs = -1; }

private:
    uint8_t at(int32_t offset) const { return m_ring[size_t((m_read + offset) % kRingCapacity)]; }
    void put(const uint8_t* data, int32_t length);
    void drop(int32_t length);
    bool frameHeaderAt(int32_t offset, media::Mp3FrameInfo& out) const;

    std::vector<uint8_t> m_ring;
    int32_t m_read = 0;
    int32_t m_write = 0;
    int32_t m_count = 0;
    int32_t m_sampleRemainder = 0;
    bool m_headerWritten = false;
    int32_t m_framesWritten = 0;
    double m_totalDurationMs = 0;
    double m_frameIntervalMs = 0;
    double m_lastFrameDurationMs = 0;
    double m_startTimeMs = -1;
};

} // namespace coreplayer
