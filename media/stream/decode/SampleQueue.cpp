/*
 * Keeps samples in arrival order in a doubly linked list, where push adds at the tail and the pops
 * take from the head side. Every removal goes through unlink, which keeps the byte total and count
 * in step and puts the node in a pool for the next push. Public methods take the lock, except
 * totalBytes; takeNode and unlink rely on their caller holding it.
 */
#include "media/stream/decode/SampleQueue.h"

#include "media/stream/decode/MediaSample.h"

namespace media::stream {

SampleQueue::SampleQueue()
{
    m_pool.reserve(8);
}

SampleQueue::~SampleQueue()
{
    // Clearing first moves every linked node into the pool, so the loop below frees them all.
    clear(false);
    for (Node* node : m_pool)
        delete node;
}

SampleQueue::Node* SampleQueue::takeNode()
{
    if (m_pool.empty())
        return new Node;
    Node* node = m_pool.back();
    m_pool.pop_back();
    return node;
}

void SampleQueue::unlink(Node* node)
{
    (node->previous ? node->previous->next : m_head) = node->next;
    (node->next ? node->next->previous : m_tail) = node->previous;
    // Reads the sample, so it must run before the sample is released. The length must also be the
    // one push added, or the total drifts.
    m_totalBytes -= node->sample->length;
    --m_count;
    *node = Node();
    m_pool.push_back(node);
}

void SampleQueue::push(MediaSample* sample)
{
    std::lock_guard<std::recursive_mutex> held(m_lock);
    Node* node = takeNode();
    node->sample = sample;
    node->previous = m_tail;
    (m_tail ? m_tail->next : m_head) = node;
    m_tail = node;
    m_totalBytes += sample->length;
    ++m_count;
}

MediaSample* SampleQueue::popFront()
{
    std::lock_guard<std::recursive_mutex> held(m_lock);
    if (!m_head)
        return nullptr;
    MediaSample* sample = m_head->sample;
    unlink(m_head);
    return sample;
}

MediaSample* SampleQueue::popFor(int64_t targetTime, int32_t* dropped)
{
    std::lock_guard<std::recursive_mutex> held(m_lock);
    *dropped = 0;
    if (!m_head)
        return nullptr;
    // 1. Forward to the first sample not before the target.
    Node* candidate = m_head;
    // Stopping at the first configuration sample means none is ever skipped and released. With
    // samples at 0 (key), 40, 80 (key), 120 and 160 and target 130, this stops at 160, step 2 goes
    // back to 120 and step 3 to 80; 0 and 40 are dropped. The next call for 130 returns 120, since
    // no earlier sample is left to go back to.
    while (candidate->next && candidate->sample->sampleClass != MediaSample::kConfiguration
           && candidate->sample->compositionTime() < targetTime)
        candidate = candidate->next;
    // 2. A later one: the one before it is still on screen.
    if (candidate->sample->compositionTime() > targetTime && candidate->previous)
        candidate = candidate->previous;
    // 3. Decoding starts from a keyframe.
    if (candidate->sample->sampleClass != MediaSample::kConfiguration)
        while (candidate->previous && candidate->sample->sampleClass != MediaSample::kKeyframe)
            candidate = candidate->previous;
    // 4. and 5.
    while (m_head != candidate) {
        MediaSample* skipped = m_head->sample;
        unlink(m_head);
        skipped->release();
        ++*dropped;
    }
    MediaSample* sample = candidate->sample;
    unlink(candidate);
    return sample;
}

void SampleQueue::clear(bool keepFormatChange)
{
    std::lock_guard<std::recursive_mutex> held(m_lock);
    bool kept = false;
    // Walking from the tail makes the first format change met the newest. The previous link is
    // saved because unlink resets the node.
    for (Node* node = m_tail; node;) {
        Node* previous = node->previous;
        const uint32_t kind = node->sample->kind;
        if (keepFormatChange && !kept && (kind == MediaSample::kVideoFormatChange || kind == MediaSample::kAudioFormatChange)) {
            kept = true;
        } else {
            MediaSample* sample = node->sample;
            unlink(node);
            sample->release();
        }
        node = previous;
    }
}

int64_t SampleQueue::duration() const
{
    std::lock_guard<std::recursive_mutex> held(m_lock);
    if (!m_head)
        return 0;
    return int64_t(m_tail->sample->timestamp) - int64_t(m_head->sample->timestamp);
}

uint32_t SampleQueue::count() const
{
    std::lock_guard<std::recursive_mutex> held(m_lock);
    return m_count;
}

}
