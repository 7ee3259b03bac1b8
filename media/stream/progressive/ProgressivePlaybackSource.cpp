/*
 * Plays a progressive download or a local file: passes turn stored bytes into tags and status
 * bits, and the host's status steps take both out. pass() runs its stages in a fixed order (queued
 * chunks, local file, format, XMP, seek, one read), putting tags into a ring and events into
 * m_bits, both guarded by m_lock. processStatus() or deliverDataOnly() empties them, and wake()
 * starts the next pass when there is room or a request. m_lock is taken after the deletion,
 * playback or store lock, and is left before host calls that may release the source.
 */
#include "media/stream/progressive/ProgressivePlaybackSource.h"

#include "media/stream/progressive/FileDataSource.h"
#include "platform/files/CTFileManager.h"
#include "platform/files/FileURL.h"
#include "platform/threads/TSafeThread.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace media::stream {

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    // Only 'text' is lowered, so 'prefix' must be given in lower case; "HTTP:" then matches
    // "http:".
    size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool isMediaMessage(uint8_t kind)
{
    // deliverTags() takes tags of other kinds from the ring too, but drops them.
    switch (kind) {
    case 8: case 9: case 15: case 18: case 40: case 41: case 50:
        return true;
    default:
        return false;
    }
}

bool isDataMessage(uint8_t kind) { return kind == 15 || kind == 18 || kind == 50; }

} // namespace

ProgressivePlaybackSource::ProgressivePlaybackSource(ProgressiveStreamHost& stream, int contentVersion,
    Threading threading)
    : m_stream(stream)
    , m_version(contentVersion)
    , m_threading(threading)
    , m_intake(*this, false)
    , m_kmx(contentVersion)
{
    m_files = std::make_unique<platform::CTFileManager>(m_stream.sandboxRoot());
    if (m_threading == Threading::Worker) {
        m_worker = std::make_unique<platform::TSafeThread>(platform::ThreadType::Untyped,
            platform::TSafeThread::HeapGuard::None);
        // Started last, because workerLoop() uses the members set up above, m_worker among them.
        // If the thread cannot start, passes come from runPass() alone.
        if (!m_worker->start([this](platform::TSafeThread&) { workerLoop(); }, "progressive"))
            m_worker.reset();
    }
}

ProgressivePlaybackSource::~ProgressivePlaybackSource()
{
    // Set before wake(), which then rouses a waiting worker but no longer calls the host.
    m_stop = true;
    wake();
    // Until the worker has ended, however long its current pass takes: it
    // uses everything freed below.
    if (m_worker) {
        while (!m_worker->stop(1000)) {
        }
        m_worker.reset();
    }
    clearRing();
    std::lock_guard<std::mutex> deletion(m_sourceDeletion);
    std::unique_ptr<StreamDataSource> source;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_intake.clearQueue();
        // Null when workerLoop() has already released the store; a source that ran without a
        // worker still holds it here.
        source = m_intake.releaseDataSource();
    }
    // Its own lock is taken after the source's is left.
    source.reset();
}

void ProgressivePlaybackSource::release()
{
    // Deletion waits for the worker to end, so the last reference must not be dropped on the
    // worker's own thread.
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void ProgressivePlaybackSource::wake()
{
    {
        std::lock_guard<std::mutex> hold(m_eventLock);
        // The flag outlasts the notification: a wake during a pass is found by the next
        // waitForWork(), which then returns without sleeping. Several wakes before that lead to
        // one pass.
        m_signalled = true;
    }
    m_event.notify_one();
    if (!m_stop)
        m_stream.wakeIntake();
}

void ProgressivePlaybackSource::waitForWork()
{
    std::unique_lock<std::mutex> hold(m_eventLock);
    // The stop request is noticed within a second even without a signal.
    while (!m_signalled && !m_stop && !(m_worker && m_worker->stopRequested()))
        m_event.wait_for(hold, std::chrono::milliseconds(1000));
    m_signalled = false;
}

uint32_t ProgressivePlaybackSource::freeRingSlots()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Modulo 256 the difference stays right after an index has wrapped: write 3 and read 250 give
    // 9 waiting tags. One slot stays empty because equal indexes mean an empty ring.
    return uint32_t(kRingSize - 1 - uint8_t(m_write - m_read));
}

void ProgressivePlaybackSource::pushRing(std::unique_ptr<KmxTag> tag)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The producer only reads while the ring has room for a tag and the two
    // sequence headers a seek may add before it.
    if (uint8_t(m_write + 1) == m_read)
        return;
    m_ring[m_write] = std::move(tag);
    ++m_write;
}

std::unique_ptr<KmxTag> ProgressivePlaybackSource::popRing()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_read == m_write)
        return nullptr;
    std::unique_ptr<KmxTag> tag = std::move(m_ring[m_read]);
    ++m_read;
    return tag;
}

void ProgressivePlaybackSource::clearRing()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The slots are emptied as well as the indexes reset, so the tags' memory is freed now and not
    // when a slot is next used.
    for (auto& tag : m_ring)
        tag.reset();
    m_read = m_write = 0;
}

size_t ProgressivePlaybackSource::ringCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return uint8_t(m_write - m_read);
}

uint32_t ProgressivePlaybackSource::statusBitsNow()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // A snapshot: the worker may change the bits as soon as the lock is left.
    return m_bits;
}

DetectedFormat ProgressivePlaybackSource::detectedFormat()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_intake.detectedFormat();
}

const platform::CTFileManager& ProgressivePlaybackSource::fileManager() { return *m_files; }

void ProgressivePlaybackSource::closeStream()
{
    // Either thread: the stream is closed by the next status step.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_closeRequested = true;
}

void ProgressivePlaybackSource::reportStreamNotFound() { postStatus("NetStream.Play.StreamNotFound", "error"); }

// With m_stop set pass() returns false, so workerLoop() ends and releases the store.
void ProgressivePlaybackSource::handOver()
{
    // The worker stops reading; the main thread's status step hands the URL over.
    m_stop = true;
}

IntakeOwner::Mp4Probe ProgressivePlaybackSource::probeMp4(StreamDataSource& source, int64_t expectedTotal)
{
    // The stop flag goes along so that a long parse can be broken off when the source ends.
    return m_mp4.probe(source, expectedTotal, &m_stop);
}

bool ProgressivePlaybackSource::postStatus(const char* code, const char* level, const std::string& details)
{
    // The extra reference keeps this object alive while the host reacts, which may drop its own. A
    // count of 1 becomes 2 here; if the host releases, 1 is left, false is returned and release()
    // deletes the source. After false the caller must return without touching a member.
    retain();
    m_stream.dispatchStatus(code, level, details);
    bool kept = m_references.load(std::memory_order_acquire) > 1;
    release();
    return kept;
}

int ProgressivePlaybackSource::requestLocalFile(const std::string& url)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // Tags of the earlier file would otherwise be delivered as part of the new one.
        clearRing();
        m_intake.setPreferFileCache();
        m_url = m_stream.mapURL(url);
        m_intake.restart();
        m_notFoundRaisedForRequest = false;
        // Bits outside the mask belong to the earlier request and are dropped. The worker does the
        // opening when it sees kOpenLocalFile.
        m_bits = (m_bits & kKeptAcrossLocalRequest) | kOpenLocalFile;
    }
    wake();
    return 1;
}

void ProgressivePlaybackSource::requestSeek(uint32_t targetMs)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // Two requests before the worker looks leave one seek, to the later target.
        m_seekTarget = targetMs;
        m_bits |= kSeekRequested;
    }
    wake();
}

// Entered with m_lock held once. Returns 1 when the bit is set again and the pass should start
// over, 0 when the pass may go on. A URL that gives no path also returns 0, with the bit cleared,
// so it is not tried again.
int ProgressivePlaybackSource::openLocalFile()
{
    m_bits &= ~uint32_t(kOpenLocalFile);
    m_kmx.reset();
    m_mp4.reset();
    m_intake.resetFormat();
    std::string path;
    bool fileKind = false;
    if (startsWith(m_url, "file:")) {
        fileKind = platform::fileURLToPath(m_url, true, path) == platform::URLPathStatus::Ok;
        if (!fileKind)
            return 0;
    } else if (startsWith(m_url, "app:") || startsWith(m_url, "app-storage:")) {
        fileKind = m_files->applicationURLToPath(m_url, path);
        if (!fileKind)
            return 0;
    }
    auto retryLater = [this] {
        m_bits |= kOpenLocalFile;
        // Left during the sleep so that requests and status steps can go on.
        m_lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(kLocalFileRetryMs));
        m_lock.lock();
        return 1;
    };
    if (fileKind) {
        if (!m_intake.dataSource())
            m_intake.adoptDataSource(std::make_unique<LocalFileDataSource>(*m_files, path), true, false);
        StreamDataSource* source = m_intake.dataSource();
        bool wasOpen = m_intake.sourceOpen();
        // Opening and measuring touch the store, whose lock must not be taken under m_lock.
        m_lock.unlock();
        bool opened = wasOpen || source->open();
        // A file that opens but cannot be measured counts as not opened, since its length is
        // needed as the total.
        int64_t length = 0;
        if (opened)
            opened = source->length(length);
        m_lock.lock();
        if (opened) {
            m_intake.markSourceOpened();
            m_intake.setLocalFileLength(length);
            return 0;
        }
        // Told once per request; tried again every 50 ms while it stands.
        if (!m_notFoundRaisedForRequest) {
            m_bits |= kStreamNotFound;
            m_notFoundRaisedForRequest = true;
        }
        return retryLater();
    }
    if (startsWith(m_url, "http:") || startsWith(m_url, "https:")) {
        // There is nothing to open for a web address: appendData() installs the store with the
        // first chunk, and until then the request is repeated.
        if (m_intake.sourceOpen())
            return 0;
        return retryLater();
    }
    return 0;
}

void ProgressivePlaybackSource::performSeek(KmxPass& pass)
{
    m_kmx.clearEndOfSequence();
    uint32_t target = m_seekTarget;
    StreamDataSource* source = m_intake.dataSource();
    int64_t expected = m_intake.expectedTotal();
    // Unlocked directly, behind the back of the lock object in pass(), so it must be locked again
    // before returning.
    m_lock.unlock();
    // Tags read before the seek belong to the old place and must not play after it.
    clearRing();
    bool finished = false;
    bool readError = false;
    if (source && m_intake.detectedFormat() == DetectedFormat::Kmx)
        finished = m_kmx.seek(target, *source, expected, pass, readError);
    // Without a sample index (no playable track) the request stands.
    if (m_intake.detectedFormat() == DetectedFormat::Mp4 && m_mp4.indexed()) {
        m_mp4.seek(target, pass);
        finished = true;
    }
    m_lock.lock();
    if (readError)
        m_intake.setReadError();
    // An unfinished seek keeps its bit and is tried on the next pass. A failed one keeps it until
    // pass() records the invalid time.
    if (finished && !pass.seekFailed)
        m_bits &= ~uint32_t(kSeekRequested);
}

// Returns false when the worker must end. 'again' asks for another pass without waiting, because
// chunks remain queued or this pass got something done.
bool ProgressivePlaybackSource::pass(bool& again)
{
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    bool chunksRemain = m_intake.drainQueue();
    if (m_stop)
        return false;
    auto push = [this](std::unique_ptr<KmxTag> tag) { pushRing(std::move(tag)); };
    KmxPass state;
    if (m_bits & kEndOfData)
        m_kmx.sendEndOfSequence(push);
    if ((m_bits & kOpenLocalFile) && openLocalFile() == 1) {
        // Tried again at once: openLocalFile waited its 50 ms.
        again = true;
        return !m_stop;
    }
    // Read after openLocalFile(), which may have installed the store.
    StreamDataSource* source = m_intake.dataSource();
    if (m_intake.sourceOpen()) {
        // sniff() would take an error left by an earlier pass for a failed read of the first
        // bytes.
        m_intake.clearReadError();
        if (m_intake.detectedFormat() == DetectedFormat::Unknown)
            m_intake.sniff();
    }
    if (m_stop)
        return false;
    if (source && m_intake.sourceOpen() && m_intake.detectedFormat() == DetectedFormat::Mp4
        && m_mp4.xmpScanPending()) {
        int64_t expected = m_intake.expectedTotal();
        // The scan locks the store, so m_lock is left first.
        hold.unlock();
        m_mp4.scanXmp(*source, expected, &m_stop);
        hold.lock();
    }
    state.position = source ? source->savedPosition() : 0;
    if (m_bits & kSeekRequested)
        performSeek(state);
    // While a seek is still pending nothing is read, or tags from the old place would enter the
    // ring just cleared.
    if (!(m_bits & kSeekRequested) && source)
        produce(hold, state);
    if (state.endOfData)
        m_bits |= kEndOfData;
    if (state.seekFailed) {
        m_bits = (m_bits | kSeekInvalidTime) & ~uint32_t(kSeekRequested);
        // Kept for the status step, which sends it as the details of NetStream.Seek.InvalidTime.
        m_invalidSeekTime = m_intake.detectedFormat() == DetectedFormat::Mp4 ? m_mp4.lastValidSeekTime()
                                                                              : m_kmx.lastValidSeekTime();
    }
    if (state.seekDone)
        m_bits |= kSeekNotify;
    m_kmx.endPass(state);
    again = chunksRemain || !state.idle;
    return true;
}

void ProgressivePlaybackSource::produce(std::unique_lock<std::recursive_mutex>& hold, KmxPass& state)
{
    StreamDataSource& source = *m_intake.dataSource();
    const int64_t expected = m_intake.expectedTotal();
    auto push = [this](std::unique_ptr<KmxTag> tag) { pushRing(std::move(tag)); };
    switch (m_intake.detectedFormat()) {
    // With 3 free slots nothing is read, with 4 the read goes ahead. After a pass without room the
    // worker can sleep until a delivery takes tags and calls wake().
    case DetectedFormat::Kmx: {
        // Room for the tag and two re-sent sequence headers.
        if (freeRingSlots() <= 3)
            return;
        hold.unlock();
        bool readError = false;
        m_kmx.produceNextTag(source, expected, state, readError, push);
        hold.lock();
        if (readError)
            m_intake.setReadError();
        return;
    }
    // slotsNeeded() is 5 plus the pending text and images, so 2 pending ones ask for 7 free slots.
    // An entry's messages are pushed together, and pushRing() would drop those that find the ring
    // full.
    case DetectedFormat::Mp4:
        if (freeRingSlots() < m_mp4.slotsNeeded())
            return;
        hold.unlock();
        m_mp4.produceNextTag(source, expected, state, push);
        hold.lock();
        return;
    case DetectedFormat::Unknown:
        return;
    }
}

bool ProgressivePlaybackSource::runPass()
{
    bool again = false;
    // For callers that run passes themselves and do not need to know whether another is due.
    return pass(again);
}

bool ProgressivePlaybackSource::runPass(bool& again)
{
    again = false;
    return pass(again);
}

void ProgressivePlaybackSource::workerLoop()
{
    for (;;) {
        m_worker->checkSuspend();
        bool again = false;
        if (!pass(again) || m_worker->stopRequested())
            break;
        if (!again)
            waitForWork();
        // Asked again after the sleep, so that a stop request does not cost another pass.
        if (m_worker->stopRequested())
            break;
    }
    // Waits for an appendData() in progress, which holds this lock while it uses the store.
    std::lock_guard<std::mutex> deletion(m_sourceDeletion);
    std::unique_ptr<StreamDataSource> source;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        source = m_intake.releaseDataSource();
    }
    source.reset();
}

void ProgressivePlaybackSource::processStatus()
{
    uint32_t remembered = 0;
    bool handOverNow = false;
    bool seeking = false;
    uint32_t invalidSeekTime = 0;
    bool close = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        close = std::exchange(m_closeRequested, false);
    }
    if (close) {
        // Closing may release this source, so no member is touched afterwards.
        m_stream.closeStream();
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        invalidSeekTime = m_invalidSeekTime;
        if (m_read == m_write && m_bits == 0)
            return;
        if (m_bits & kPlatformHandOver) {
            // The hand-over replaces the other bits: the platform player takes over the play, and
            // no tags or other statuses are delivered in this step.
            m_bits = kPlatformHandOver;
            handOverNow = true;
        } else {
            const uint32_t taken = kPlayStart | kStreamNotFound | kSeekInvalidTime | kSeekNotify
                | kFileStructureInvalid | kNoSupportedTrack;
            // Copied and cleared under the lock but told after it is left, so bits the worker sets
            // meanwhile stay for the next step.
            remembered = m_bits & taken;
            m_bits &= ~taken;
        }
        seeking = (m_bits & kSeekRequested) != 0;
    }
    char seconds[32];
    // Milliseconds become seconds with up to six significant digits: 12500 gives "12.5" and
    // 1234567 gives "1234.57".
    std::snprintf(seconds, sizeof seconds, "%g", double(invalidSeekTime) / 1000.0);
    const std::string invalidTime = seconds;
    // False means that the last outside reference went during a status and the source is deleted;
    // the caller must return at once.
    auto raiseFirstFour = [&] {
        if ((remembered & kPlayStart) && !postStatus("NetStream.Play.Start", "status"))
            return false;
        if ((remembered & kStreamNotFound) && !postStatus("NetStream.Play.StreamNotFound", "error"))
            return false;
        if ((remembered & kSeekInvalidTime) && !postStatus("NetStream.Seek.InvalidTime", "error", invalidTime))
            return false;
        if ((remembered & kSeekNotify) && !postStatus("NetStream.Seek.Notify", "status"))
            return false;
        return true;
    };
    // The pending seek will clear the ring, so no tags are delivered before it; wake() gets the
    // worker to carry it out.
    if (!handOverNow && seeking) {
        if (raiseFirstFour())
            wake();
        return;
    }
    bool endReached = false;
    if (!handOverNow) {
        if (m_stream.bufferTargetMs() != 0)
            deliverTags();
        bool marked = false;
        {
            // Playback lock first, then m_lock, as in deliverTags(), where popRing() takes m_lock
            // under the playback lock. The opposite order could deadlock.
            std::lock_guard<std::recursive_mutex> playback(m_stream.playbackLock());
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            if ((m_bits & kEndOfData) && m_read == m_write) {
                m_stream.markEndOfStream();
                marked = true;
                // kEndOfData stays set until the buffer has run out. With 2000 ms left the end is
                // marked now, and NetStream.Play.Stop follows in a later step that finds 0.
                if (m_stream.bufferedMs(true) == 0) {
                    m_bits &= ~uint32_t(kEndOfData);
                    endReached = true;
                }
            }
        }
        if (marked)
            m_stream.endOfStreamReached();
    }
    if (handOverNow) {
        std::string url;
        {
            // The URL is copied so that the host is called without m_lock held.
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            url = m_url;
        }
        m_stream.playWithPlatformPlayer(url);
        return;
    }
    if (!raiseFirstFour())
        return;
    if (endReached) {
        // Content of version 10 or lower gets the flush before the stop; later versions get the
        // stop alone.
        if (m_version <= 10 && !postStatus("NetStream.Buffer.Flush", "status"))
            return;
        if (!postStatus("NetStream.Play.Stop", "status"))
            return;
    }
    if ((remembered & kFileStructureInvalid) && !postStatus("NetStream.Play.FileStructureInvalid", "status"))
        return;
    // Nothing is touched after this status, so its result can be ignored.
    if (remembered & kNoSupportedTrack)
        postStatus("NetStream.Play.NoSupportedTrackFound", "status");
}

void ProgressivePlaybackSource::deliverTags()
{
    const uint32_t target = m_stream.bufferTargetMs();
    if (target == 0)
        return;
    // A very small target is raised to kMinimumBufferMs. With a limit of 5000, a tag is still
    // taken at 5000 ms buffered but not at 5001, if the limit applies.
    const uint32_t limit = std::max(target, kMinimumBufferMs);
    int taken = 0;
    bool delivered = false;
    for (; taken < 256; ++taken) {
        uint32_t buffered = m_stream.bufferedMs(false);
        // Without a decoder the limit applies at once; otherwise it waits until audio is queued
        // and spans the target, so tags keep flowing until there is enough sound.
        bool applies = m_stream.noDecoder() || (m_stream.audioSpanMs() >= target && m_stream.audioQueued());
        std::unique_ptr<KmxTag> tag;
        {
            // Held from the test to the hand-over, so another holder of the playback lock does not
            // find a tag that has left the ring but not reached the stream.
            std::lock_guard<std::recursive_mutex> playback(m_stream.playbackLock());
            if (applies && buffered > limit && !m_stream.forcesIntake())
                break;
            tag = popRing();
            if (!tag)
                break;
            if (isMediaMessage(tag->kind())) {
                m_stream.receiveTag(std::move(tag));
                delivered = true;
            }
        }
    }
    // Taking tags has freed slots that the worker may be waiting for.
    if (taken == 256 || delivered)
        wake();
}

void ProgressivePlaybackSource::deliverDataOnly()
{
    // A file that cannot be read is told as a play would tell it; the
    // rest of the statuses wait.
    uint32_t failures = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        failures = m_bits & (kStreamNotFound | kFileStructureInvalid | kNoSupportedTrack);
        m_bits &= ~failures;
    }
    if ((failures & kStreamNotFound) && !postStatus("NetStream.Play.StreamNotFound", "error"))
        return;
    if ((failures & kFileStructureInvalid) && !postStatus("NetStream.Play.FileStructureInvalid", "status"))
        return;
    if ((failures & kNoSupportedTrack) && !postStatus("NetStream.Play.NoSupportedTrackFound", "status"))
        return;
    if (ringCount() != 0 && m_stream.bufferTargetMs() != 0)
        deliverRingData();
    // A file of data messages alone ends its load at its end.
    bool ended = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // The end needs both the flag and an empty ring, since tags may still wait after the last
        // read. m_deliveredEmptyMarker keeps later calls from sending the marker again.
        ended = (m_bits & kEndOfData) && m_read == m_write && !m_deliveredEmptyMarker;
        if (ended)
            m_deliveredEmptyMarker = true;
    }
    if (ended)
        m_stream.receiveDataTag(emptyDataMarker());
}

std::unique_ptr<KmxTag> ProgressivePlaybackSource::emptyDataMarker()
{
    auto marker = std::make_unique<KmxTag>(0);
    marker->setKind(KmxTag::kData);
    return marker;
}

void ProgressivePlaybackSource::deliverRingData()
{
    for (int n = 0; n < 256; ++n) {
        std::unique_ptr<KmxTag> tag = popRing();
        if (!tag)
            break;
        // With data at 0, video at 0 and video at 40, the data is passed on, the first video is
        // dropped silently and the second sends the marker. A later data message clears the flag,
        // so another marker can follow it.
        if (isDataMessage(tag->kind())) {
            m_stream.receiveDataTag(std::move(tag));
            m_deliveredEmptyMarker = false;
        } else if (tag->timestamp() != 0 && !m_deliveredEmptyMarker) {
            // The end of the leading data: an empty data message at time 0.
            m_stream.receiveDataTag(emptyDataMarker());
            m_deliveredEmptyMarker = true;
        }
        // Each tag taken frees a slot, whether it was passed on or dropped, so the worker can read
        // on.
        wake();
    }
}

} // namespace media::stream
