#pragma once
// The background decode of an image a Loader has just received: begin runs
// on the main thread, decode on a worker, finish and the Loader's
// completion back on the main thread. While the job is pending or decoding,
// users of the bitmap wait for it (ensureBits, requireBits) and frees and
// texture releases are deferred to finish.

#include "player/loading/bitmaps/BackgroundWork.h"
#include "player/loading/bitmaps/BitmapBuilder.h"

#include <atomic>
#include <memory>

namespace coreplayer {

// The Loader's side of a decode: told when the image is ready.
class BitmapDecodeClient {
public:
    virtual void imageDecoded(SBitmapCore& bitmap) = 0;

protected:
    ~BitmapDecodeClient() = default;
};

class BitmapDecodeJob final : public BackgroundWork {
public:
    BitmapDecodeJob(std::unique_ptr<BitmapBuilder> builder, BitmapDecodeClient* client);
    ~BitmapDecodeJob() override;

    // Worker: the decode, unless cancelled; then the flags are cleared and
    // waiters woken.
    void run() override;
    // Main thread: unless cancelled, finish and the client's completion.
    void complete() override;
    // The Loader closes: a decode already running completes, finish runs,
    // the client is dropped and the builder freed.
    void cancelAndWait();
    // Marks the job cancelled (a job not yet run then decodes nothing).
    void cancel() { m_cancelled.store(true); }
    // Clears the decode flags and wakes waiters.
    void reset();

    bool cancelled() const { return m_cancelled.load(); }
    SBitmapCore* bitmap() const { return m_bitmap; }

private:
    std::unique_ptr<BitmapBuilder> m_builder;
    BitmapDecodeClient* m_client;
    std::atomic<bool> m_cancelled { false };
    SBitmapCore* m_bitmap;
};

// Starts the background decode of 'bitmap' (an image character of a loaded
// stream, kind JPEG, PNG, GIF, JPEG XR or QTF); null when a decode is
// already pending. The caller keeps the job and cancels it when the Loader
// closes, unloads or loads again.
std::unique_ptr<BitmapDecodeJob> startAsyncBitmapDecode(BackgroundWorkQueue& queue, CorePlayer& player,
                                                        SBitmapCore& bitmap, BitmapDecodeClient* client);

} // namespace coreplayer
