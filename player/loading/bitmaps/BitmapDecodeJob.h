#pragma once
// The background decode of an image a Loader has just received: begin runs
// on the main thread, decode on a worker of the process's background pool
// (job type ImageDecode), finish and the Loader's completion back on the
// main thread through the player's asynchronous messages. Without an idle
// worker (render workers off, a single processor, every worker busy) the
// decode runs at once on the calling thread and still completes through the
// messages. While the job is pending or decoding, users of the bitmap wait
// for it (ensureBits, requireBits) and frees and texture releases are
// deferred to finish.

#include "player/core/async/ASyncManager.h"
#include "player/loading/bitmaps/BitmapBuilder.h"

#include <atomic>
#include <memory>

namespace platform { class BackgroundThread; }

namespace coreplayer {

// The Loader's side of a decode: told when the image is ready.
class BitmapDecodeClient {
public:
    virtual void imageDecoded(render::SBitmapCore& bitmap) = 0;

protected:
    ~BitmapDecodeClient() = default;
};

class BitmapDecodeJob final : public ASyncObject {
public:
    // Registers the job with the player's asynchronous objects.
    BitmapDecodeJob(std::unique_ptr<BitmapBuilder> builder, BitmapDecodeClient* client);
    // Waits for a worker still running the job; pending messages for it are
    // dropped.
    ~BitmapDecodeJob() override;

    // Hands the decode to an idle worker, or runs it here; either way its
    // completion is posted to the player.
    void start();
    // Worker (or calling thread): the decode, unless cancelled, registered
    // with the player's collector; then the flags are cleared and waiters
    // woken.
    void run();
    // Main thread, after run: unless cancelled, finish and the client's
    // completion.
    void complete();
    // The Loader closes: a decode already running completes, finish runs,
    // the client is dropped and the builder freed.
    void cancelAndWait();
    // Marks the job cancelled (a job not yet run then decodes nothing).
    void cancel() { m_cancelled.store(true); }
    // Clears the decode flags and wakes waiters.
    void reset();

    bool cancelled() const { return m_cancelled.load(); }
    bool onWorker() const { return m_worker != nullptr; }
    render::SBitmapCore* bitmap() const { return m_bitmap; }

private:
    friend class DecodeDoneMessage;
    static void workerBody(void* job);
    void postCompletion();
    // Main thread: gives the worker back once its job has returned.
    void releaseWorker();

    std::unique_ptr<BitmapBuilder> m_builder;
    BitmapDecodeClient* m_client;
    std::atomic<bool> m_cancelled { false };
    render::SBitmapCore* m_bitmap;
    CorePlayer& m_owner;
    platform::BackgroundThread* m_worker = nullptr;
};

// Starts the background decode of 'bitmap' (an image character of a loaded
// stream, kind JPEG, PNG, GIF, JPEG XR or QTF); null when a decode is
// already pending. The caller keeps the job and cancels it when the Loader
// closes, unloads or loads again.
std::unique_ptr<BitmapDecodeJob> startAsyncBitmapDecode(CorePlayer& player, render::SBitmapCore& bitmap,
                                                        BitmapDecodeClient* client);

} // namespace coreplayer
