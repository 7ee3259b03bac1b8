/*
 * Runs shader jobs on a fixed set of worker threads and returns their results on the polling
 * thread. A job enters the linked queue through enqueue and stays there while each worker computes
 * its own band of rows and sets its own bit in the job's done mask. Once the mask equals
 * m_allWorkers, poll unlinks the job, delivers it and drops its root; finishAll does the same
 * after waiting for the workers. Workers never unlink jobs, and the queue links and roots change
 * only under m_lock.
 */
#include "player/shaders/jobs/ShaderJobManager.h"

#include "player/core/player/PlayerFacts.h"

#include "gc/rooted/RootedPointerArray.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "platform/threads/ProcessorCount.h"
#include "player/shaders/script/ShaderNatives.h"
#include "render/bitmaps/shader/CompiledShader.h"
#include "render/bitmaps/shader/PixelShaderInterpreter.h"

#include <algorithm>

namespace coreplayer {

ShaderJobManager::ShaderJobManager(KKgc::GC* gc, CorePlayer* player, int32_t workers)
    : m_gc(gc), m_player(player), m_roots(std::make_unique<KKgc::RootedPointerArray>(gc))
{
    if (workers < 1)
        workers = platform::PlatformGetProcessorCount();
    // Passing 0 on a machine with 24 processors gives 16 workers. The upper limit keeps every
    // index inside m_workers and every worker's bit inside the 32-bit done mask.
    m_workerCount = std::clamp(workers, 1, kMaxWorkers);
    // One bit per worker: 4 workers give 0b1111. The case for 32 avoids a shift by the full width
    // of the type, which is undefined.
    m_allWorkers = m_workerCount == 32 ? ~0u : (1u << m_workerCount) - 1;
    if (m_player)
        addEventListener(*m_player, this);
}

ShaderJobManager::~ShaderJobManager()
{
    shutdown();
    if (m_player)
        removeEventListener(*m_player, this);
}

ShaderJobManager* ShaderJobManager::existing(const PlayerOxmCore& core)
{
    return static_cast<ShaderJobManager*>(coreService(core, CoreServiceSlot::ShaderJobs));
}

ShaderJobManager& ShaderJobManager::of(PlayerOxmCore& core)
{
    if (!existing(core))
        replace(core, std::make_unique<ShaderJobManager>(core.gc(), core.corePlayer()));
    return *existing(core);
}

void ShaderJobManager::replace(PlayerOxmCore& core, std::unique_ptr<ShaderJobManager> manager)
{
    setCoreService(core, CoreServiceSlot::ShaderJobs, std::move(manager));
}

void ShaderJobManager::enqueue(ShaderJobObject* job)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // The job becomes the tail, so its link must be null before the list walks in here and in
        // nextJob can reach it.
        job->setNext(nullptr);
        if (!m_head) {
            m_head = job;
        } else {
            ShaderJobObject* tail = m_head;
            while (tail->next())
                tail = tail->next();
            tail->setNext(job);
        }
        m_roots->push(reinterpret_cast<uintptr_t>(job));
    }
    wakeWorkers();
}

void ShaderJobManager::wakeWorkers()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_head)
        return;
    for (int32_t i = 0; i < m_workerCount; ++i) {
        Worker& w = m_workers[i];
        // A busy worker needs no signal: it scans the queue again after its current band and will
        // find the new job. Threads are started here on first need, after 'index' is set, since
        // the thread reads it.
        if (w.busy.load(std::memory_order_acquire))
            continue;
        w.index = i;
        if (!w.thread.isRunning())
            (void)w.thread.start([this, &w](platform::TSafeThread&) { workerMain(w); }, "ShaderJobManager");
        // Reset before the wake signal, so that a wait in finishAll lasts until this new round of
        // work ends.
        w.done.reset();
        w.busy.store(true, std::memory_order_release);
        w.wake.signal();
    }
}

ShaderJobObject* ShaderJobManager::nextJob(Worker& worker)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const uint32_t bit = 1u << worker.index;
    // Returns the first job this worker has not done yet, so each worker takes the jobs in queue
    // order.
    for (ShaderJobObject* job = m_head; job; job = job->next())
        if (!(job->doneMask().load(std::memory_order_acquire) & bit))
            return job;
    // 'busy' is cleared under the same lock as the scan. Otherwise a job enqueued between the two
    // would see a busy worker, send no signal and be left waiting.
    worker.busy.store(false, std::memory_order_release);
    worker.done.signal();
    return nullptr;
}

void ShaderJobManager::workerMain(Worker& worker)
{
    for (;;) {
        if (worker.thread.stopRequested() || worker.quit.load(std::memory_order_acquire))
            return;
        worker.wake.wait();
        if (worker.quit.load(std::memory_order_acquire)) {
            worker.done.signal();
            return;
        }
        while (ShaderJobObject* job = nextJob(worker)) {
            runBand(*job, worker.index);
            // Set after the band is written, and the worker's last use of the job. The release
            // half publishes the pixels to the acquire load in poll. An empty band sets its bit
            // too, or the mask would never be full.
            job->doneMask().fetch_or(1u << worker.index, std::memory_order_acq_rel);
        }
    }
}

void ShaderJobManager::runBand(ShaderJobObject& job, int32_t index)
{
    const int32_t height = job.jobHeight(), width = job.jobWidth();
    // Consecutive bands share their boundary, so rows are neither skipped nor done twice: 10 rows
    // on 4 workers give 0-2, 2-5, 5-7 and 7-10, ends excluded. With fewer rows than workers some
    // bands are empty. The 64-bit product cannot overflow.
    const int32_t first = int32_t(int64_t(index) * height / m_workerCount);
    const int32_t end = int32_t(int64_t(index + 1) * height / m_workerCount);
    if (first >= end)
        return;
    render::CompiledShader& compiled = *job.compiled();
    render::PixelShaderInterpreter* in = render::PixelShaderInterpreter::createInstances(nullptr, compiled.program(), compiled.records(),
                                                                         compiled.descriptors, false);
    const bool bitmap = job.targetKind() == ShaderJobObject::TargetKind::Bitmap;
    const int32_t channels = bitmap ? 4 : compiled.outputChannels();
    const int32_t pixelBytes = bitmap ? 4 : 4 * channels;
    uint8_t* rows = job.buffer() + int64_t(first) * job.rowStride();
    render::ShaderImageDesc& out = in->descriptor(0);
    out = { int16_t(width), int16_t(height),
            render::ShaderImageDesc::makeFormat(bitmap ? render::kShaderPixels8 : render::kShaderPixelsFloat, channels, job.rowStride()), rows };
    render::ShaderImageSlot s0 = in->slot(0);
    s0.flags() &= ~uint32_t(render::kSlotStreamed);
    s0.dxPerPixel() = 1;
    s0.dyPerPixel() = 0;
    s0.dxPerRow() = 0;
    s0.dyPerRow() = 1;
    s0.originX() = s0.originY() = -0.5f;
    s0.placeLanes(0.5f, float(first) + 0.5f);
    in->setRowCounter(&job.rowsDone());
    in->setCancel(&job.cancelled());
    // The band is run in two passes: a width of 10 gives 8 columns in groups of four, then the
    // last 2.
    const int32_t whole = width & ~3;
    if (whole >= 4)
        in->runSpan(whole, end - first, 4);
    // The second pass restarts at the first row of the band, with both the sample position and the
    // output pointer moved right by 'whole' pixels. It runs without the row counter, so rows
    // counted by the first pass are not counted again.
    s0.placeLanes(float(whole) + 0.5f, float(first) + 0.5f);
    out.pixels = rows + int64_t(whole) * pixelBytes;
    in->setRowCounter(nullptr);
    if (width & 3)
        in->runSpan(width & 3, end - first, width & 3);
    render::PixelShaderInterpreter::destroyInstances(in);
}

// The caller must hold m_lock and have checked that the queue is not empty. The job's root stays
// in place.
ShaderJobObject* ShaderJobManager::takeHead()
{
    ShaderJobObject* job = m_head;
    m_head = job->next();
    job->setNext(nullptr);
    return job;
}

void ShaderJobManager::unroot(ShaderJobObject* job)
{
    uintptr_t* items = m_roots->items();
    const uint32_t count = m_roots->count();
    for (uint32_t i = 0; i < count; ++i) {
        if (items[i] == reinterpret_cast<uintptr_t>(job)) {
            // Closes the gap by moving the later roots down one place; the order of the rest is
            // kept.
            std::copy(items + i + 1, items + count, items + i);
            m_roots->truncate(count - 1);
            return;
        }
    }
}

void ShaderJobManager::deliver(const std::vector<ShaderJobObject*>& jobs, bool dispatch)
{
    for (ShaderJobObject* job : jobs) {
        // Called without the lock, while the root still keeps the unlinked job alive; only
        // afterwards is the lock taken to remove the root.
        job->deliver(dispatch);
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        unroot(job);
    }
}

void ShaderJobManager::poll()
{
    std::vector<ShaderJobObject*> finished;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        while (m_head) {
            for (int32_t i = 0; i < m_workerCount; ++i)
                m_workers[i].done.reset();
            // Stopping at the first unfinished job holds nothing back: workers go through the
            // queue in order, so a later job cannot be complete before this one.
            if (m_head->doneMask().load(std::memory_order_acquire) != m_allWorkers) {
                wakeWorkers();
                break;
            }
            finished.push_back(takeHead());
        }
    }
    deliver(finished, true);
}

void ShaderJobManager::finishAll()
{
    // The lock is not held while waiting, because a worker needs it in nextJob before it can
    // signal 'done'.
    for (int32_t i = 0; i < m_workerCount; ++i)
        if (m_workers[i].thread.isRunning())
            m_workers[i].done.wait();
    std::vector<ShaderJobObject*> finished;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        while (m_head)
            finished.push_back(takeHead());
    }
    deliver(finished, false);
}

void ShaderJobManager::shutdown()
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        while (m_head)
            takeHead();
    }
    // Every worker is told first, then each is waited for without limit.
    for (int32_t i = 0; i < m_workerCount; ++i) {
        Worker& w = m_workers[i];
        w.quit.store(true, std::memory_order_release);
        w.wake.signal();
    }
    for (int32_t i = 0; i < m_workerCount; ++i)
        m_workers[i].thread.join();
    // The roots go only after the joins, since a worker may still have been running a band of a
    // job unlinked above.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_roots)
        m_roots->truncate(0);
}

} // namespace coreplayer
