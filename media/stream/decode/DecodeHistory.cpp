/*
 * Keeps retained stream samples in two arrays, audio and video, so they can be replayed into a
 * decoder. Recording appends after making room, and trimming cuts both sides as playback time
 * advances. Both paths share the helpers that drop whole groups or single disposable frames. Each
 * removal must adjust the byte total, the sample's reference and the keyframe positions together.
 */
#include "media/stream/decode/DecodeHistory.h"

#include "media/stream/decode/MediaSample.h"

namespace media::stream {

namespace {

bool isAudioSide(const MediaSample& s) { return s.kind == MediaSample::kAudio || s.kind == MediaSample::kEndOfAudio; }

bool isKeyframe(const MediaSample& s) { return s.sampleClass == MediaSample::kKeyframe; }

constexpr int64_t kEveryTime = 0x7FFFFFFF;

}

// The limits are tested before the new sample is added, so the total can pass them by that
// sample's length.
void DecodeHistory::record(MediaSample* sample, bool force)
{
    // 1. Room above the soft limit.
    if (!force && m_bytes > kSoftLimit) {
        dropDisposableBefore(kEveryTime);
        if (m_bytes > kSoftLimit) {
            if (m_keyframes.size() >= 2) {
                dropOldestGroup();
            } else if (isKeyframe(*sample)) {
                // With no video queued the excess is mostly audio, so clearing only the video side
                // would free too little.
                if (m_video.empty())
                    clearAll();
                else
                    clearVideo();
            } else if (m_bytes > kHardLimit || sample->kind == MediaSample::kVideo) {
                return;
            }
        }
    }
    // 2. and 3. Kept on its side.
    sample->retain();
    if (isAudioSide(*sample)) {
        m_audio.push_back(sample);
    } else {
        if (isKeyframe(*sample))
            m_keyframes.push_back(uint32_t(m_video.size()));
        m_video.push_back(sample);
    }
    m_bytes += sample->length;
}

void DecodeHistory::trimTo(int64_t time)
{
    // 1. Audio up to and including the newest sample at or before 'time'.
    size_t cut = 0;
    // Searching from the back finds the newest match: with times 10, 20, 30 and time 25, cut
    // becomes 2 and only 30 stays.
    for (size_t i = m_audio.size(); i > 0; --i) {
        if (int64_t(m_audio[i - 1]->timestamp) <= time) {
            cut = i;
            break;
        }
    }
    for (size_t i = 0; i < cut; ++i) {
        m_bytes -= m_audio[i]->length;
        m_audio[i]->release();
    }
    m_audio.erase(m_audio.begin(), m_audio.begin() + ptrdiff_t(cut));
    // 2. The oldest group of pictures once the second keyframe is due.
    if (m_keyframes.size() >= 2 && time >= int64_t(m_video[m_keyframes[1]]->timestamp))
        dropOldestGroup();
    // 3. Disposable frames before it.
    dropDisposableBefore(time);
}

void DecodeHistory::dropOldestGroup()
{
    // Needs at least two keyframes. Samples ahead of the first keyframe go too, because the cut
    // runs from index 0.
    const uint32_t n = m_keyframes[1];
    for (uint32_t i = 0; i < n; ++i) {
        MediaSample* s = m_video[i];
        if (s->sampleClass == MediaSample::kConfiguration) {
            if (m_savedConfig) {
                m_bytes -= m_savedConfig->length;
                m_savedConfig->release();
            }
            // The array's reference moves to m_savedConfig, so there is no retain or release and
            // its bytes stay counted.
            m_savedConfig = s;
            continue;
        }
        m_bytes -= s->length;
        s->release();
    }
    m_video.erase(m_video.begin(), m_video.begin() + n);
    m_keyframes.erase(m_keyframes.begin());
    // Positions {0, 5, 9} with n = 5 become {0, 4}.
    for (uint32_t& position : m_keyframes)
        position -= n;
}

void DecodeHistory::dropDisposableBefore(int64_t time)
{
    // Walking backward keeps the indices still to be visited valid after an erase.
    for (size_t i = m_video.size(); i > 0; --i) {
        MediaSample* s = m_video[i - 1];
        if (s->sampleClass != MediaSample::kDisposableFrame || s->compositionTime() >= time)
            continue;
        m_bytes -= s->length;
        s->release();
        m_video.erase(m_video.begin() + ptrdiff_t(i - 1));
        // Erasing index 3 turns keyframe positions {0, 5} into {0, 4}.
        for (uint32_t& position : m_keyframes)
            if (position > i - 1)
                --position;
    }
}

void DecodeHistory::replayInto(std::vector<MediaSample*>& list) const
{
    // The saved configuration came from a dropped group, so it precedes the remaining video. The
    // caller must release every appended sample.
    if (m_savedConfig) {
        m_savedConfig->retain();
        list.push_back(m_savedConfig);
    }
    for (MediaSample* s : m_video) {
        s->retain();
        list.push_back(s);
    }
    for (MediaSample* s : m_audio) {
        s->retain();
        list.push_back(s);
    }
}

void DecodeHistory::clearVideo()
{
    for (MediaSample* s : m_video) {
        m_bytes -= s->length;
        s->release();
    }
    m_video.clear();
    if (m_savedConfig) {
        m_bytes -= m_savedConfig->length;
        m_savedConfig->release();
        m_savedConfig = nullptr;
    }
    m_keyframes.clear();
}

void DecodeHistory::clearAll()
{
    clearVideo();
    for (MediaSample* s : m_audio)
        s->release();
    m_audio.clear();
    // clearVideo has already subtracted the video side; this removes the audio share.
    m_bytes = 0;
}

}
