/*
 * Carries one image decode from the main thread to a worker and back. The starting function claims
 * the bitmap, runs the builder's begin and hands the job over; the body decodes, clears the
 * bitmap's decode flags and posts a message, which gives the worker back and runs finish and the
 * client's completion. The builder is shared by both threads without a lock, so the main thread
 * waits for the worker before it touches the builder again.
 */
#include "player/loading/bitmaps/BitmapDecodeJob.h"

#include "gc/collector/GC.h"
#include "gc/heap/GCWorkerEntry.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/player/PlayerFacts.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <mutex>

namespace coreplayer {

// Posted by the decode's end; runs the completion on the main thread.
class DecodeDoneMessage final : public NetworkASyncMessageImpl {
public:
    using NetworkASyncMessageImpl::NetworkASyncMessageImpl;
    void run(ASyncObject* target) override
    {
        auto* job = static_cast<BitmapDecodeJob*>(target);
        // The message is posted from inside the job body, so the worker may not have returned yet;
        // it is waited for before finish uses the builder.
        job->releaseWorker();
        job->complete();
    }
};

// The builder is moved into m_builder first, as that member is declared before m_bitmap and
// m_owner, which are read through it.
BitmapDecodeJob::BitmapDecodeJob(std::unique_ptr<BitmapBuilder> builder, BitmapDecodeClient* client)
    : ASyncObject(asyncOwnerOf(builder->player))
    , m_builder(std::move(builder))
    , m_client(client)
    , m_bitmap(m_builder->bitmap)
    , m_owner(*m_builder->player)
{
    globalsOf(m_owner).asyncManager().add(this);
}

BitmapDecodeJob::~BitmapDecodeJob()
{
    releaseWorker();
    leaveManager();
}

void BitmapDecodeJob::workerBody(void* data)
{
    auto* job = static_cast<BitmapDecodeJob*>(data);
    job->run();
    job->postCompletion();
}

void BitmapDecodeJob::start()
{
    static std::once_flag installed;
    std::call_once(installed, [] { platform::setBackgroundJobBody(platform::BackgroundJobType::ImageDecode, workerBody); });
    platform::BackgroundThread* worker = nullptr;
    platform::BackgroundThreadManager* pool = globalsOf(m_owner).backgroundThreads();
    if (pool && pool->acquireThreads(1, &worker, false) == 1) {
        m_worker = worker;
        // From here the worker uses this object, so the job must outlive the body; m_worker is
        // what releaseWorker waits on.
        worker->startJob(platform::BackgroundJobType::ImageDecode, this);
        return;
    }
    // With no pool or no worker m_worker stays null, and the later releaseWorker calls do nothing.
    workerBody(this);
}

void BitmapDecodeJob::run()
{
    m_bitmap->beginBackgroundDecode();
    if (!m_cancelled.load() && m_builder) {
        // Decoders allocate from the system heap: the worker registers so
        // that running out of memory ends this decode, not the process.
        KKgc::GCWorkerEntry entry(gcOf(m_owner));
        if (entry.admitted())
            (void)entry.run([&] { m_builder->decode(); });
    }
    // Reached also when the job was cancelled or the worker not admitted; otherwise threads in
    // waitWhileDecoding would not be woken.
    m_bitmap->clearDecodeFlags();
}

void BitmapDecodeJob::postCompletion()
{
    // The message names the job by id, which lets cancelAndWait drop it through the manager.
    asyncOwnerOf(&m_owner)->postAsyncMessage(new DecodeDoneMessage(id()));
}

void BitmapDecodeJob::releaseWorker()
{
    if (platform::BackgroundThread* worker = m_worker) {
        m_worker = nullptr;
        worker->waitForJob();
    }
}

void BitmapDecodeJob::complete()
{
    if (m_cancelled.load() || !m_builder)
        return;
    m_builder->finish();
    if (m_client)
        m_client->imageDecoded(*m_bitmap);
}

void BitmapDecodeJob::cancelAndWait()
{
    // The order matters: the flag stops a decode that has not begun, the two waits end one that
    // has, and only then may finish touch the builder. Finish runs despite the cancellation
    // because frees put off during the decode are left to it. Freeing the builder makes a later
    // complete or second cancel skip it.
    m_cancelled.store(true);
    releaseWorker();
    m_bitmap->waitWhileDecoding();
    // The posted completion finds no job any more.
    globalsOf(m_owner).asyncManager().cancel(id());
    if (m_builder)
        m_builder->finish();
    m_client = nullptr;
    m_builder.reset();
}

void BitmapDecodeJob::reset()
{
    m_bitmap->clearDecodeFlags();
}

std::unique_ptr<BitmapDecodeJob> startAsyncBitmapDecode(CorePlayer& player, render::SBitmapCore& bitmap, BitmapDecodeClient* client)
{
    // A successful claim is released by the clearDecodeFlags at the end of run, so the job has to
    // be started once the claim is made.
    if (!bitmap.claimDecode())
        return nullptr;
    auto builder = std::make_unique<BitmapBuilder>(&bitmap, &player, nullptr);
    builder->begin(false);
    auto job = std::make_unique<BitmapDecodeJob>(std::move(builder), client);
    job->start();
    return job;
}

} // namespace coreplayer
