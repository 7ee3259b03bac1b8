#pragma once
// The samples a stream submitted since its last keyframes, bounded in
// bytes, so that a rebuilt component can be fed the recent media again and
// the picture goes on without waiting for the server.
//
// Invariants: every sample held (both arrays and 'savedConfig') carries
// one reference of the history; bytes() is the sum of their lengths;
// keyframes() are ascending positions in video() that hold keyframes.
// Used under the stream's component and tag-queue locks.

#include <cstdint>
#include <vector>

namespace media::stream {

class MediaSample;

class DecodeHistory {
public:
    static constexpr uint32_t kSoftLimit = 0x300000;   // 3 MiB
    static constexpr uint32_t kHardLimit = 0x400000;   // 4 MiB

    DecodeHistory() = default;
    ~DecodeHistory() { clearAll(); }
    DecodeHistory(const DecodeHistory&) = delete;
    DecodeHistory& operator=(const DecodeHistory&) = delete;

    // Keeps a reference to 'sample'. Unless 'force', above 3 MiB room is
    // made first: disposable frames, then the oldest group of pictures, or
    // (with fewer than two keyframes) the video side when the sample is a
    // keyframe; a video sample, or anything above 4 MiB, is then not kept.
    void record(MediaSample* sample, bool force);
    // Drops what a decode from 'time' on no longer needs: audio up to the
    // newest sample at or before it, the oldest group of pictures once the
    // second keyframe is due, disposable frames before it.
    void trimTo(int64_t time);
    // Appends, each retained once more: the saved configuration, the video
    // samples, the audio samples.
    void replayInto(std::vector<MediaSample*>& list) const;

    void clearVideo();
    void clearAll();

    const std::vector<MediaSample*>& audio() const { return m_audio; }
    const std::vector<MediaSample*>& video() const { return m_video; }
    const MediaSample* savedConfig() const { return m_savedConfig; }
    const std::vector<uint32_t>& keyframes() const { return m_keyframes; }
    uint32_t bytes() const { return m_bytes; }
    bool empty() const { return m_audio.empty() && m_video.empty(); }

private:
    void dropOldestGroup();
    void dropDisposableBefore(int64_t time);

    std::vector<MediaSample*> m_audio;
    std::vector<MediaSample*> m_video;
    MediaSample* m_savedConfig = nullptr;
    std::vector<uint32_t> m_keyframes;
    uint32_t m_bytes = 0;
};

}
