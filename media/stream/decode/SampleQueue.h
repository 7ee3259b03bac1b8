#pragma once
// One track's compressed samples between the thread that receives them and
// the thread that decodes them: a linked list with a byte total, recycled
// nodes and its own lock, and popFor, which picks the sample to decode for
// a playback time and skips late samples back to a keyframe.
//
// The queue owns the samples it holds: popping hands one to the caller,
// dropping releases it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace media::stream {

class MediaSample;

class SampleQueue {
public:
    SampleQueue();
    ~SampleQueue();
    SampleQueue(const SampleQueue&) = delete;
    SampleQueue& operator=(const SampleQueue&) = delete;

    void push(MediaSample* sample);
    MediaSample* popFront();
    // The sample due at 'targetTime': the first one not before it (or a
    // configuration sample met on the way), one back when that one is
    // later, then back to the nearest keyframe unless it is a configuration
    // sample. Every sample before it is released and counted in *dropped.
    MediaSample* popFor(int64_t targetTime, int32_t* dropped);
    // Releases every sample; with keepFormatChange the newest audio or
    // video format change stays, so a pending decoder switch is not lost.
    void clear(bool keepFormatChange);

    uint32_t totalBytes() const { return m_totalBytes; }
    // Newest timestamp minus oldest, 0 when empty.
    int64_t duration() const;
    uint32_t count() const;
    bool empty() const { return count() == 0; }

private:
    struct Node {
        MediaSample* sample = nullptr;
        Node* previous = nullptr;
        Node* next = nullptr;
    };
    Node* takeNode();
    void unlink(Node* node);   // returns the node to the pool

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    std::atomic<uint32_t> m_totalBytes { 0 };   // read without the lock
    uint32_t m_count = 0;
    std::vector<Node*> m_pool;
    mutable std::recursive_mutex m_lock;
};

}
