#include "player/loading/bitmaps/BitmapDecodeJob.h"

#include "render/bitmaps/core/SBitmapCore.h"

namespace coreplayer {

BitmapDecodeJob::BitmapDecodeJob(std::unique_ptr<BitmapBuilder> builder, BitmapDecodeClient* client)
    : m_builder(std::move(builder))
    , m_client(client)
    , m_bitmap(m_builder->bitmap)
{
}

BitmapDecodeJob::~BitmapDecodeJob() = default;

void BitmapDecodeJob::run()
{
    m_bitmap->beginBackgroundDecode();
    // The decoders allocate from the system heap only: the worker needs no
    // collector of its own.
    if (!m_cancelled.load() && m_builder)
        m_builder->decode();
    m_bitmap->clearDecodeFlags();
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
    m_cancelled.store(true);
    m_bitmap->waitWhileDecoding();
    if (m_builder)
        m_builder->finish();
    m_client = nullptr;
    m_builder.reset();
}

void BitmapDecodeJob::reset()
{
    m_bitmap->clearDecodeFlags();
}

std::unique_ptr<BitmapDecodeJob> startAsyncBitmapDecode(BackgroundWorkQueue& queue, CorePlayer& player,
                                                        SBitmapCore& bitmap, BitmapDecodeClient* client)
{
    if (!bitmap.claimDecode())
        return nullptr;
    auto builder = std::make_unique<BitmapBuilder>(&bitmap, &player, nullptr);
    builder->begin(false);
    auto job = std::make_unique<BitmapDecodeJob>(std::move(builder), client);
    queue.queue(job.get());
    return job;
}

} // namespace coreplayer
