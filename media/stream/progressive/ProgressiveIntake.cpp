/*
 * Carries downloaded bytes from the delivering thread into a store, then tells from the stored
 * bytes what kind of media they are. appendData() either copies a chunk into the queue, which
 * drainQueue() empties through writeChunk(), or writes it in place; a queue node without data
 * leads to finishLength(). The store's lock comes before the owner's, so methods entered with the
 * owner's lock give it up before they lock the store. sniff() reports its verdict as status bits,
 * which the owner turns into events.
 */
#include "media/stream/progressive/ProgressiveIntake.h"

#include "media/stream/progressive/FileDataSource.h"
#include "media/stream/progressive/MemoryDataSource.h"

#include <algorithm>
#include <cstring>

namespace media::stream {

namespace {

// The first byte weighs most: 00 00 01 02 gives 258. Four bytes fill the value, so a larger
// 'count' would shift the first ones out.
uint32_t bigEndian(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int at = 0; at < count; ++at)
        value = (value << 8) | bytes[at];
    return value;
}

} // namespace

ProgressiveIntake::ProgressiveIntake(IntakeOwner& owner, bool preferFileCache)
    : m_owner(owner)
    , m_preferFileCache(preferFileCache)
{
}

ProgressiveIntake::~ProgressiveIntake() = default;

std::unique_ptr<StreamDataSource> ProgressiveIntake::makeDataSource(int64_t announcedTotal, bool& fileBacked)
{
    // Exactly 1 GiB still goes to memory, as does an unknown length of -1 unless a file cache is
    // preferred.
    if (announcedTotal > kMemoryLimit || m_preferFileCache) {
        auto file = std::make_unique<FileDataSource>(m_owner.fileManager());
        if (file->open()) {
            fileBacked = true;
            return file;
        }
    }
    fileBacked = false;
    // Needs no open(): a MemoryDataSource starts out open, so the caller can mark either kind of
    // store as opened.
    return std::make_unique<MemoryDataSource>();
}

void ProgressiveIntake::writeChunk(const uint8_t* data, uint32_t length, bool& failed)
{
    // With false the reader's saved place stays as it was; a reader resuming at the writer's
    // position would skip bytes it has not read.
    DataSourceLock hold(*m_source, false);
    int64_t position = 0;
    // A write to the memory store ends the data where the write ends, so one begun before the end
    // could cut off stored bytes.
    m_source->seek(0, StreamDataSource::kFromEnd, position);
    bool written = m_source->write(data, length);
    int64_t stored = 0;
    bool measured = m_source->length(stored);
    failed = !written || !measured;
    // The data source's lock may be held while the owner's is taken.
    std::lock_guard<std::recursive_mutex> own(m_owner.ownLock());
    m_storedLength = stored;
}

bool ProgressiveIntake::finishLength(bool& endReached)
{
    int64_t held = 0;
    bool measured = m_source->length(held);
    // Where the reader stands: its saved place, or the start before it has
    // read (the current position is the writer's, at the end, once a chunk
    // was written).
    const int64_t position = std::max<int64_t>(m_source->savedPosition(), 0);
    std::lock_guard<std::recursive_mutex> own(m_owner.ownLock());
    m_downloadComplete = true;
    int64_t before = m_expectedTotal;
    m_expectedTotal = held;
    // With -1 expected, 5000 held and the reader at 5000 this is true. Had 5000 been announced,
    // the total would not change and it is false, as it is for an empty download.
    endReached = m_expectedTotal != before && m_expectedTotal > 0 && position >= m_expectedTotal;
    return measured;
}

void ProgressiveIntake::appendData(const uint8_t* data, uint32_t length, int64_t announcedTotal)
{
    std::recursive_mutex& own = m_owner.ownLock();
    // The store stays while this runs (the worker deletes it when it ends).
    std::unique_lock<std::mutex> deletion(m_owner.deletionLock());
    if (m_owner.stopRequested())
        return;
    own.lock();
    // A chunk that announces 0 or less keeps the total learnt earlier.
    if (announcedTotal > 0)
        m_expectedTotal = announcedTotal;
    if (!data) {
        if (!m_source) {
            own.unlock();
            // The dispatch may release the owner: no lock of it is held.
            deletion.unlock();
            m_owner.reportStreamNotFound();
            return;
        }
        if (m_fileBacked) {
            // Behind the earlier chunks: the length is taken once all are written.
            m_queue.push_back(IntakeNode {});
            own.unlock();
            m_owner.wake();
            return;
        }
        // finishLength() takes the owner's lock under the store's, so it is left first.
        own.unlock();
        m_source->lock(false);
        bool endReached = false;
        bool measured = finishLength(endReached);
        m_source->unlock(false);
        if (endReached) {
            std::lock_guard<std::recursive_mutex> hold(own);
            m_owner.statusBits() |= kEndOfData;
        }
        if (!measured)
            m_owner.closeStream();
        // The total is known now: a reader waiting for the end goes on.
        m_owner.wake();
        return;
    }
    if (!m_source) {
        // Made and opened before it is shared: the owner's lock is left
        // meanwhile (only this thread installs a store for a download).
        own.unlock();
        bool fileBacked = false;
        std::unique_ptr<StreamDataSource> made = makeDataSource(announcedTotal, fileBacked);
        own.lock();
        // Looked at again because the lock was left: a store installed meanwhile is kept, and
        // 'made' is destroyed on return.
        if (!m_source) {
            m_source = std::move(made);
            m_fileBacked = fileBacked;
            m_sourceOpen = true;
        }
    }
    if (!m_sourceOpen) {
        // Dropped.
        own.unlock();
        m_owner.wake();
        return;
    }
    if (m_fileBacked && length <= kLargestQueuedChunk && queuedBytes() < kQueueLimit) {
        IntakeNode node;
        // Copied because the queue outlives this call. An empty chunk still gets a non-null
        // pointer, since drainQueue() reads null as the end of the download.
        node.data.reset(new uint8_t[length ? length : 1]);
        std::memcpy(node.data.get(), data, length);
        node.length = length;
        m_queue.push_back(std::move(node));
        m_queuedBytes.fetch_add(length, std::memory_order_relaxed);
        own.unlock();
        m_owner.wake();
        return;
    }
    // In place, after what is queued so that the order stays.
    while (drainQueue() && !m_owner.stopRequested()) {
    }
    own.unlock();
    bool failed = false;
    writeChunk(data, length, failed);
    m_owner.wake();
    if (failed)
        m_owner.closeStream();
}

bool ProgressiveIntake::drainQueue()
{
    if (!sourceOpen())
        return !m_queue.empty();
    std::recursive_mutex& own = m_owner.ownLock();
    // Free ring slots bound the chunks moved in one call, but one moves even when the ring is
    // full. With 3 slots free and 10 chunks queued, 3 are written and true is returned.
    uint32_t moves = m_owner.freeRingSlots();
    if (moves < 1)
        moves = 1;
    for (; moves > 0 && !m_queue.empty() && !m_owner.stopRequested(); --moves) {
        IntakeNode node = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes.fetch_sub(node.length, std::memory_order_relaxed);
        // The mutex is recursive, so this frees it only if the caller holds it once. Held twice,
        // it would stay locked while the store's lock is taken, against the lock order.
        own.unlock();
        bool failed = false;
        bool endReached = false;
        if (node.data) {
            writeChunk(node.data.get(), node.length, failed);
        } else {
            DataSourceLock hold(*m_source, false);
            failed = !finishLength(endReached);
        }
        own.lock();
        if (endReached)
            m_owner.statusBits() |= kEndOfData;
        if (failed)
            m_owner.closeStream();
    }
    return !m_queue.empty();
}

void ProgressiveIntake::sniff()
{
    std::recursive_mutex& own = m_owner.ownLock();
    StreamDataSource* source = m_source.get();
    if (!source)
        return;
    const bool complete = m_downloadComplete;
    own.unlock();
    source->lock(false);
    uint32_t set = 0;
    bool keepPosition = false;
    bool decided = false;
    // Every return below goes through here: the store's lock is left before the owner's is taken,
    // then the collected bits are set. 'keepPosition' decides whether the current position becomes
    // the reader's saved place.
    auto finish = [&] {
        source->unlock(keepPosition);
        own.lock();
        m_owner.statusBits() |= set;
    };
    int64_t held = 0;
    // The signature tests need 8 bytes; a shorter store is looked at again on a later pass while
    // the download runs.
    if (m_sniffFinal || !source->length(held) || held < 8) {
        // A whole download too short to tell is no container.
        if (!m_sniffFinal && complete && held < 8) {
            set = kStreamNotFound;
            m_sniffFinal = true;
        }
        finish();
        return;
    }
    int64_t position = 0;
    if (!source->seek(0, StreamDataSource::kFromStart, position))
        m_readError = true;
    uint8_t head[8] = {};
    uint32_t count = 0;
    if (!source->read(head, 8, count) || count != 8)
        m_readError = true;
    bool headRead = !m_readError;
    m_isKmx = std::memcmp(head, "KMX", 3) == 0;
    // The four letters follow a 4-byte box size, hence the offset of 4.
    m_isMp4 = std::memcmp(head + 4, "ftyp", 4) == 0 || std::memcmp(head + 4, "moov", 4) == 0
        || std::memcmp(head + 4, "wide", 4) == 0;
    m_isPlaylist = std::memcmp(head, "#EXTM3U", 7) == 0;
    if (!headRead) {
        finish();
        return;
    }
    if (m_isKmx) {
        // Signature and version, flags, the data's offset; then the first
        // previous-tag size, after which the first tag starts.
        uint8_t header[9] = {};
        bool ok = source->seek(0, StreamDataSource::kFromStart, position) && source->read(header, 9, count)
            && count == 9;
        uint8_t previous[4] = {};
        // With a data offset of 9, bytes 9 to 12 are read and the position kept for the reader is
        // 13.
        ok = ok && source->seek(int64_t(bigEndian(header + 5, 4)), StreamDataSource::kFromStart, position)
            && source->read(previous, 4, count) && count == 4;
        if (!ok)
            m_readError = true;
        if (ok && !m_readError) {
            m_format = DetectedFormat::Kmx;
            keepPosition = true;
            set = kPlayStart;
        }
        // Otherwise the test runs again on the next pass.
        finish();
        return;
    }
    if (m_isMp4 || m_isPlaylist) {
        if (m_owner.onPlatformVideoSurface()) {
            finish();
            m_owner.statusBits() |= kPlatformHandOver;
            m_owner.handOver();
            return;
        }
        if (m_isPlaylist && !m_isMp4) {
            finish();
            return;
        }
        source->seek(0, StreamDataSource::kFromStart, position);
        keepPosition = true;
        // NotComplete sets nothing, so a later pass probes again with more bytes. Malformed ends
        // the sniffing with the format still Unknown.
        switch (m_owner.probeMp4(*source, m_expectedTotal)) {
        case IntakeOwner::Mp4Probe::NotComplete:
            break;
        case IntakeOwner::Mp4Probe::Malformed:
            set = kFileStructureInvalid;
            m_sniffFinal = true;
            break;
        case IntakeOwner::Mp4Probe::NoPlayableSample:
            m_format = DetectedFormat::Mp4;
            set = kNoSupportedTrack;
            m_sniffFinal = true;
            break;
        case IntakeOwner::Mp4Probe::Ready:
            m_format = DetectedFormat::Mp4;
            decided = true;
            break;
        }
        finish();
        // Done after finish(), under the owner's lock, because a bit is cleared too: a seek
        // requested before the index existed is dropped.
        if (decided)
            m_owner.statusBits() = (m_owner.statusBits() & ~uint32_t(kSeekRequested | kPlayStart)) | kPlayStart;
        return;
    }
    // No signature matched, and more data would not change the first 8 bytes, so the verdict
    // stands until resetFormat().
    keepPosition = true;
    set = kStreamNotFound;
    m_sniffFinal = true;
    finish();
}

void ProgressiveIntake::adoptDataSource(std::unique_ptr<StreamDataSource> source, bool fileBacked, bool opened)
{
    // Destroys the store held before, if there was one.
    m_source = std::move(source);
    m_fileBacked = fileBacked;
    m_sourceOpen = opened;
}

void ProgressiveIntake::clearQueue()
{
    m_queue.clear();
    m_queuedBytes.store(0, std::memory_order_relaxed);
}

void ProgressiveIntake::resetFormat()
{
    m_format = DetectedFormat::Unknown;
    // sniff() returns early while this is set, so clearing the format alone would not start a new
    // test.
    m_sniffFinal = false;
    m_isKmx = m_isMp4 = m_isPlaylist = false;
}

void ProgressiveIntake::restart()
{
    m_preferFileCache = true;
    // -1 stands for an unknown total. The store, the queue and the detected format are left as
    // they are.
    m_expectedTotal = -1;
    m_downloadComplete = false;
    m_storedLength = 0;
}

void ProgressiveIntake::setLocalFileLength(int64_t length)
{
    // A local file is treated as a finished download: the total and the stored length agree from
    // the start.
    m_expectedTotal = length;
    m_storedLength = length;
    m_downloadComplete = true;
}

} // namespace media::stream
