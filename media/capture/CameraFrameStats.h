#pragma once
// A short window of frame records: the interval since the previous record
// and a value (1 for an admitted camera frame, the encoded size for an
// encoder's frame). Newest first; a record trims the window to about one
// second of frames at the given rate.

#include <cstddef>
#include <cstdint>
#include <deque>

namespace media {

class CameraFrameStats {
public:
    struct Entry {
        uint32_t interval;
        uint32_t value;
    };

    // Records a frame at 'now' (milliseconds, never 0 for a real time) and
    // trims the window: the walk stops at the first entry whose number is at
    // least 'limit' once a non-zero value has been seen, and frees the rest.
    void record(uint32_t now, uint32_t value, double limit);
    void clear();

    // Frames and bytes per second over the window (0 when it spans no time).
    double framesPerSecond() const;
    double bytesPerSecond() const;
    // The sum of the window's intervals.
    uint64_t intervalSum() const;
    size_t size() const { return m_entries.size(); }
    const std::deque<Entry>& entries() const { return m_entries; }

    uint32_t lastTime = 0;           // 0: nothing recorded yet
    uint32_t lastAcceptedTime = 0;

private:
    std::deque<Entry> m_entries;
};

// Frames per second as scripts see them: truncated to one decimal.
double scriptFramesPerSecond(double fps);

} // namespace media
