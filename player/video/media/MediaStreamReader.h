#pragma once
// The reader behind an InputMediaStream: open starts a thread that encodes
// the picture (MediaBuffer) and then makes its bytes readable in steps of
// 8192, each step announced by "progress" and the last one followed by
// "complete"; close stops it with one "close". Results come back as one
// delivery message at a time, dispatched on the main thread.
//
// The thread and the main thread share the fields below the lock under one
// recursive mutex and its condition; from the fourth undelivered step in a
// row the thread sleeps until a delivery (or close) wakes it. Reads never
// wait: IOError 2029 before the picture is encoded, EOFError 2030 past the
// bytes whose "progress" (or "complete") has been dispatched, so that what
// script can read is always what it was told of. An empty encoding
// completes at once, with no "progress".
//
// While events may still come (a message queued, a stop asked for, the
// picture encoding) the reader holds its owner as a root of the
// collector. The owner's end closes the reader and hands it to the
// player's manager, which deletes it once its thread has ended.

#include "platform/threads/TSafeThread.h"
#include "player/core/async/ASyncManager.h"
#include "vm/builtins/bytes/DataInput.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace qorex {
class InputMediaStreamObject;
class OxmCore;
}

namespace KKgc {
template<class Object> class ObjectHold;
}

namespace coreplayer {

class MediaBufferSource;

class MediaStreamReader final : public ASyncObject, public qorex::DataInput {
public:
    static constexpr uint32_t kStepBytes = 8192;

    MediaStreamReader(CorePlayer* player, qorex::OxmCore* core, qorex::InputMediaStreamObject* owner,
                      std::unique_ptr<MediaBufferSource> source);
    ~MediaStreamReader() override;

    qorex::OxmCore* core() const override { return m_core; }

    // Starts (or, after "complete", restarts) the delivery; nothing while open.
    void start();
    // Asks the thread to stop; "close" follows while it still ran.
    void close();
    bool closed();
    // The source answers that the picture is encoded.
    bool sourceLoaded() const;
    uint32_t total();

    // DataInput: announced and not yet read; EOFError 2030.
    uint32_t available() override;
    void read(void* destination, uint32_t count) override;

    // The owner is going: no event is sent any more, the thread stops, and
    // the manager may delete the reader once it has.
    void detachCloseAndFinish();
    // The delivery message's work (main thread).
    void deliver();

private:
    void post();
    void updateHold();
    void run();
    void onCancel() override { detachCloseAndFinish(); }

    qorex::OxmCore* m_core;
    qorex::InputMediaStreamObject* m_owner;
    std::unique_ptr<MediaBufferSource> m_source;
    std::unique_ptr<KKgc::ObjectHold<qorex::InputMediaStreamObject>> m_hold;

    std::recursive_mutex m_lock;
    std::condition_variable_any m_wakeup;
    bool m_stopRequested = false;
    bool m_abort = false;
    bool m_loading = false;
    bool m_messagePending = false;
    bool m_readerWaiting = false;
    bool m_progressPending = false;
    bool m_closePending = false;
    bool m_completePending = false;
    bool m_errorPending = false;
    bool m_released = false;
    uint32_t m_loaded = 0;      // made available by the thread
    uint32_t m_delivered = 0;   // announced to script, and readable
    uint32_t m_readPosition = 0;
    uint32_t m_total = 0;
    bool m_closed = true;

    platform::TSafeThread m_thread;
};

} // namespace coreplayer
