/*
 * Takes the notices due at the given time from the tag queue and sends them to the target as
 * status events in a fixed order. The play state's marks change under the queue's lock, before the
 * first event goes out.
 */
#include "media/stream/buffer/BufferNotices.h"

#include "media/stream/buffer/KmxTagQueue.h"
#include "media/stream/buffer/StreamStatus.h"

#include <mutex>
#include <string>

namespace media::stream {

namespace {

void post(StreamStatusTarget& target, const char* code)
{
    StreamStatus status;
    status.code = code;
    target.dispatchStatus(status);
}

}

void postPending(KmxTagQueue& queue, StreamPlayState& state, uint32_t now, StreamStatusTarget& target)
{
    // 1.
    if (state.zeroBuffer)
        return;
    // 2. Collected under the lock.
    KmxTagQueue::PendingNotices notices;
    {
        // This scope ends before the first dispatch, so the function does not hold the lock while
        // the target handles an event.
        std::lock_guard<std::recursive_mutex> guard(queue.lock());
        if (!queue.takePending(now, notices))
            return;
        // 4. The marks the frame step's stopped handling reads.
        if (!state.progressive && !state.appendedBytes) {
            if (notices.start) {
                state.started = true;
                state.stopped = false;
            }
            // Tested after start, so a start and a stop taken together leave the state stopped.
            if (notices.stop)
                state.stopped = true;
        }
    }
    // 3.
    if (notices.pause)
        post(target, "NetStream.Pause.Notify");
    if (notices.unpause)
        post(target, "NetStream.Unpause.Notify");
    if (notices.seek) {
        StreamStatus seek;
        seek.code = "NetStream.Seek.Notify";
        // A seek time of 1500 gives "Seeking 1500;client-inBufferSeek".
        seek.description = "Seeking " + std::to_string(notices.seekTime) + ";client-inBufferSeek";
        target.dispatchStatus(seek);
    }
    if (notices.step)
        post(target, "NetStream.Step.Notify");
    // 5.
    if (notices.start)
        post(target, "NetStream.Play.Start");
    if (notices.stop)
        post(target, "NetStream.Play.Stop");
    // 6.
    if (notices.empty && notices.emptyFirst)
        post(target, "NetStream.Buffer.Empty");
    if (notices.full)
        post(target, "NetStream.Buffer.Full");
    // Empty is sent at most once per call, before or after full as emptyFirst says, so the last
    // event matches the buffer's latest change.
    if (notices.empty && !notices.emptyFirst)
        post(target, "NetStream.Buffer.Empty");
    // 7.
    if (notices.flush)
        post(target, "NetStream.Buffer.Flush");
}

}
