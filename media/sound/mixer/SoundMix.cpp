/*
 * Keeps the list of playing channels and the buffers of the output device. A channel is checked
 * against the limits, given a decoder, then linked at the tail with one reference for the mixer.
 * Stopping takes two steps: a flag is set under the lock, then reap unlinks the flagged channels
 * and gives up that reference. The lock and the clock belong to the owner, so init has to run
 * before the other methods. The device is opened and closed without this code holding the lock
 * itself.
 */
#include "media/sound/mixer/SoundMix.h"

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundVersionRules.h"
#include "media/sound/decoders/SoundDecoder.h"

#include <algorithm>
#include <cstring>

namespace media {

// Holds the owner's lock for one scope. Methods nest it freely, as when startPendingChannels
// reaches reap through startChannel, and that works only because the lock is recursive.
struct SoundMix::Lock {
    explicit Lock(SoundMix& mix) : hold(mix.m_owner->soundLock()) { }
    KKgc::PlatformCriticalSectionLock hold;
};

SoundMix::~SoundMix() = default;

void SoundMix::init(SoundMixOwner* owner)
{
    m_owner = owner;
    m_head = nullptr;
    m_idleMixes = 0;
    uint32_t format = 0;
    // Defaults that stand unless nativeFormat overwrites them. With 4-byte frames at 44 kHz, 4096
    // bytes make 1024 frames per buffer.
    int32_t count = 4, bytes = 4096;
    nativeFormat(&format, &count, &bytes);
    m_format = format;
    // Bounds the count because it becomes the range of indices into the fixed buffer and record
    // arrays.
    m_bufferCount = std::clamp(count, 1, kMaxBuffers);
    m_bytesPerBuffer = bytes;
    m_frames44PerBuffer = int32_t(SoundFormat::to44kFrames(format, bytes / SoundFormat::frameSize(format)));
    for (auto& b : m_buffers)
        b.reset();
    for (auto& s : m_scratch)
        s.reset();
    for (std::atomic<int16_t>& v : m_spectrumLeft)
        v.store(0, std::memory_order_relaxed);
    for (std::atomic<int16_t>& v : m_spectrumRight)
        v.store(0, std::memory_order_relaxed);
    for (std::atomic<int32_t>& v : m_spectrumOwners)
        v.store(0, std::memory_order_relaxed);
    m_playbackMode = 0;
    m_useSpeaker = false;
}

void SoundMix::shutdown()
{
    // Channels go first, while the device is still open, so reap can still report the end of
    // activity to their players. The buffers are freed only after the device has closed.
    stopAll();
    closeDeviceIfOpen(0);
    freeBuffers();
    shutdownDevice();
}

int32_t SoundMix::linkedChannels()
{
    Lock lock(*this);
    int32_t n = 0;
    for (CSoundChannel* c = m_head; c; c = c->next)
        ++n;
    return n;
}

void SoundMix::forEachChannel(const std::function<void(const CSoundChannel&)>& visit)
{
    Lock lock(*this);
    for (CSoundChannel* c = m_head; c; c = c->next)
        visit(*c);
}

// The predicate runs under the lock and only decides; the list changes afterwards in reap.
// Channels flagged earlier by someone else are unlinked by the same reap.
void SoundMix::stopWhere(const std::function<bool(const CSoundChannel&)>& match)
{
    {
        Lock lock(*this);
        for (CSoundChannel* c = m_head; c; c = c->next)
            if (match(*c))
                c->stopping = true;
    }
    reap();
}

void SoundMix::stopAll()
{
    stopWhere([](const CSoundChannel&) { return true; });
}

// On false the channel was not linked and the mixer took no reference to it. On true the mixer
// holds its own reference beside the starter's.
bool SoundMix::addChannel(CSoundChannel* channel, int32_t contentVersion)
{
    channel->inPoint = std::max(channel->inPoint, 0);
    channel->outPoint = std::max(channel->outPoint, 0);
    if (!admits(contentVersion)) {
        // A stop event needs no free place, so it still silences its definition when the limits
        // refuse a new channel.
        if (!channel->pull && (channel->syncFlags & CSoundChannel::kSyncStop))
            stopDefinition(channel->def);
        return false;
    }
    // Opened outside the lock: a device thread may be waiting for it.
    if (!isOpen()) {
        openDevice();
        if (!isOpen()) {
            stopAll();
            return false;
        }
    } else {
        Lock lock(*this);
        // Restarts the idle count, so closeWhenIdle does not close the device on the strength of
        // silence from before this channel.
        m_idleMixes = 0;
    }
    if (channel->scriptChannel) {
        Lock lock(*this);
        m_spectrumWanted = true;
    }
    // A pending channel is linked without a decoder; startPendingChannels prepares it once its
    // definition has a format.
    if (!channel->startPending && !startChannel(channel))
        return false;
    reap();
    link(channel, contentVersion);
    return true;
}

void SoundMix::link(CSoundChannel* channel, int32_t contentVersion)
{
    {
        Lock lock(*this);
        channel->havePrevFrame = false;
        channel->contentVersion = contentVersion;
        // The mixer's reference; reap releases it or passes it to the player with the completion.
        channel->retain();
        channel->mixer = this;
        channel->next = nullptr;
        CSoundChannel** tail = &m_head;
        while (*tail)
            tail = &(*tail)->next;
        *tail = channel;
    }
    if (channel->player)
        channel->player->noteSoundActivity(true);
}

void SoundMix::startPendingChannels(SoundChannelHost* player)
{
    Lock lock(*this);
    // A failed start unlinks a channel: the walk begins again at the head.
    // Every pass clears one pending channel or unlinks it, so it ends.
    bool again = true;
    while (again) {
        again = false;
        for (CSoundChannel* c = m_head; c; c = c->next) {
            // A definition whose format is still 0 cannot select a decoder, so its channel stays
            // pending for a later call.
            if (!c->startPending || !c->def || c->def->format == 0)
                continue;
            if (!startChannel(c)) {
                c->startPending = false;
                again = true;
                break;
            }
            c->startPending = false;
        }
    }
    // Pending channels of any player are started above, but sample sources are pumped for the
    // given player alone.
    for (CSoundChannel* c = m_head; c; c = c->next)
        if (c->scriptChannel && c->player == player && c->def
            && SoundFormat::codec(c->def->format) == SoundCodec::ScriptSound)
            c->scriptChannel->pumpSampleSource();
}

// Channels already marked stopping take up no place. A legacy newcomer must pass both limits; any
// other needs only the total to be below kMaxChannels.
bool SoundMix::admits(int32_t contentVersion)
{
    int32_t total = 0, legacy = 0;
    Lock lock(*this);
    for (CSoundChannel* c = m_head; c; c = c->next) {
        if (c->stopping)
            continue;
        ++total;
        if (versions::countsAsLegacyChannel(c->contentVersion))
            ++legacy;
    }
    return (!versions::countsAsLegacyChannel(contentVersion) || legacy < kMaxLegacyChannels) && total < kMaxChannels;
}

// Acts on the verdict of prepareChannel. When called from addChannel the channel is not in the
// list yet, so reap can only remove others; when called for a pending channel, reap unlinks the
// channel itself.
bool SoundMix::startChannel(CSoundChannel* channel)
{
    switch (prepareChannel(channel)) {
    case Prepared::Started:
        return true;
    case Prepared::Refused:
        return false;
    case Prepared::Unlink:
        channel->stopping = true;
        reap();
        return false;
    case Prepared::StopDefinition:
        channel->stopping = true;
        reap();
        stopDefinition(channel->def);
        return false;
    }
    return false;
}

// Holds the lock throughout and never reaps, so a walk of the list in progress keeps its entries
// and can only find new ones at the tail. It does not open the device either: a closed one means
// refusal.
bool SoundMix::addChannelInPull(CSoundChannel* channel, int32_t contentVersion)
{
    Lock lock(*this);
    channel->inPoint = std::max(channel->inPoint, 0);
    channel->outPoint = std::max(channel->outPoint, 0);
    if (!isOpen() || channel->pull || !admits(contentVersion))
        return false;
    const Prepared answer = prepareChannel(channel);
    if (answer == Prepared::StopDefinition) {
        // Left for the main thread's next reap.
        for (CSoundChannel* c = m_head; c; c = c->next)
            if (c->def == channel->def)
                c->stopping = true;
    }
    if (answer != Prepared::Started)
        return false;
    link(channel, contentVersion);
    return true;
}

// Gives a verdict and leaves stopping and unlinking to the caller, which lets the in-pull path
// share it without reaping.
SoundMix::Prepared SoundMix::prepareChannel(CSoundChannel* channel)
{
    if (!channel->def)
        return Prepared::Refused;
    if (!channel->decoder) {
        const uint32_t code = uint32_t(SoundFormat::codec(channel->def->format)) << SoundFormat::kCodecShift;
        // The player's own decoder comes first; the standard one is the fallback when there is no
        // player or it returns null.
        if (channel->player)
            channel->decoder = channel->player->createSoundDecoder(code);
        if (!channel->decoder)
            channel->decoder = SoundDecoder::create(code);
    }
    if (!channel->decoder)
        return Prepared::Refused;
    std::fill(std::begin(channel->mixedIn), std::end(channel->mixedIn), 0);
    channel->lastPlayedFrames = 0;
    if (channel->pull) {
        // Until a first buffer has played, streamFramePosition measures elapsed time from this
        // moment.
        channel->lastPlayedTime = int32_t(m_owner->soundClockMs());
        channel->decoder->start(channel->def, 1, channel->def->fromNetworkStream ? 1 : 0);
        return Prepared::Started;
    }
    if (channel->syncFlags & CSoundChannel::kSyncStop)
        return Prepared::StopDefinition;
    if ((channel->syncFlags & CSoundChannel::kSyncNoMultiple) && isPlaying(channel->def))
        return Prepared::Unlink;
    const int32_t shift = SoundFormat::rateShift(channel->def->format);
    // In and out points count 44k frames, the definition its own samples. At shift 1 an in point
    // of 44100 becomes sample 22050, and the default out point of INT_MAX is cut to sampleCount.
    channel->position = channel->inPoint >> shift;
    channel->end = std::min(channel->outPoint >> shift, channel->def->sampleCount);
    channel->playedFrames = 0;
    if (channel->position >= channel->end)
        return Prepared::Unlink;
    restartDecoder(*channel);
    return Prepared::Started;
}

// The order matters: the decoder starts at the beginning, a script source is then pumped so there
// are samples to read, and the decode without a destination moves on to the in point.
void SoundMix::restartDecoder(CSoundChannel& channel)
{
    channel.decoder->start(channel.def, 1, 0);
    if (channel.scriptChannel)
        channel.scriptChannel->pumpSampleSource();
    if (channel.position > 0)
        channel.decoder->decode(nullptr, channel.position, 0);
}

void SoundMix::reap()
{
    Lock lock(*this);
    // Points at the link leading to the current channel, so the head and later entries unlink
    // alike. After an unlink it stays put, since it already leads to the next channel.
    CSoundChannel** link = &m_head;
    while (CSoundChannel* c = *link) {
        if (!c->stopping) {
            link = &c->next;
            continue;
        }
        if (versions::countsMixedFrames(c->contentVersion)) {
            // Frames mixed into buffers not yet reported as played are counted as played here,
            // because bufferPlayed may no longer reach the channel. Clearing them prevents a
            // second count.
            for (int32_t& m : c->mixedIn) {
                c->playedFrames += m;
                m = 0;
            }
            c->lastPlayedFrames = 0;
        }
        if (isOpen() && c->player)
            c->player->noteSoundActivity(false);
        *link = c->next;
        c->stopping = false;
        c->mixer = nullptr;
        c->next = nullptr;
        // A finished channel that someone listens to lives on in the player's queue. Otherwise its
        // script reference is dropped before release, which may delete it.
        if (c->completed && (c->positionListener || c->scriptChannel) && c->player) {
            c->player->queueSoundCompletion(c);
        } else {
            c->dropScriptChannel();
            c->release();
        }
    }
}

void SoundMix::markStopping(CSoundChannel* channel)
{
    Lock lock(*this);
    channel->stopping = true;
}

void SoundMix::stopDefinition(const SoundDef* def)
{
    stopWhere([def](const CSoundChannel& c) { return c.def == def; });
}

bool SoundMix::isPlaying(const SoundDef* def)
{
    Lock lock(*this);
    for (CSoundChannel* c = m_head; c; c = c->next)
        if (c->def == def && !c->stopping)
            return true;
    return false;
}

void SoundMix::stopPlayer(SoundChannelHost* player)
{
    stopWhere([player](const CSoundChannel& c) { return c.player == player; });
}

// A channel matches through its script channel, its display node or its security context; an empty
// contextOwner leaves out the third test.
void SoundMix::stopByObject(const void* object, const std::function<const void*(int32_t)>& contextOwner)
{
    stopWhere([&](const CSoundChannel& c) {
        return (c.scriptChannel && c.scriptChannel->soundContentOwner() == object)
            || (c.transformNode && c.transformNode->soundContentOwner() == object)
            || (contextOwner && contextOwner(c.securityContext) == object);
    });
}

void SoundMix::stopMovie(const void* movie)
{
    // Without this check a null movie would match the definitions that belong to no movie.
    if (!movie)
        return;
    stopWhere([movie](const CSoundChannel& c) { return c.def && c.def->movie == movie; });
}

// A null name stops all channels of the thread. Otherwise the name is compared with that of
// completionDef, so channels without one keep playing.
void SoundMix::stopTimelineSounds(const void* thread, const char* linkageName)
{
    stopWhere([&](const CSoundChannel& c) {
        if (c.ownerThread != thread)
            return false;
        if (!linkageName)
            return true;
        return c.completionDef && c.completionDef->linkageName && std::strcmp(c.completionDef->linkageName, linkageName) == 0;
    });
}

void SoundMix::setTimelineTransform(const void* thread, const SoundXform& xform)
{
    Lock lock(*this);
    // Sounds started from script are passed over and keep the transform set on their own channel.
    for (CSoundChannel* c = m_head; c; c = c->next)
        if (c->ownerThread == thread && !c->scriptChannel)
            c->setTransform(xform);
}

void SoundMix::stopAccessible(const std::function<bool(int32_t)>& mayAccess, SoundChannelHost* player)
{
    stopWhere([&](const CSoundChannel& c) { return c.player == player && mayAccess(c.securityContext); });
}

bool SoundMix::anyInaccessible(const std::function<bool(int32_t)>& mayAccess)
{
    Lock lock(*this);
    for (CSoundChannel* c = m_head; c; c = c->next)
        if (!mayAccess(c->securityContext))
            return true;
    return false;
}

std::vector<int32_t> SoundMix::linkedSecurityContexts()
{
    std::vector<int32_t> contexts;
    Lock lock(*this);
    for (CSoundChannel* c = m_head; c; c = c->next)
        if (std::find(contexts.begin(), contexts.end(), c->securityContext) == contexts.end())
            contexts.push_back(c->securityContext);
    return contexts;
}

void SoundMix::detachDisplayNode(SoundTransformNode* node)
{
    for (CSoundChannel* c = m_head; c; c = c->next)
        if (c->transformNode == node)
            c->transformNode = node->soundRootNode();
}

// An empty list also closes the device. The inner scope ends before the close, so the lock is not
// held during it.
void SoundMix::closeIfOnlyPlayer(SoundChannelHost* player)
{
    if (!isOpen())
        return;
    {
        Lock lock(*this);
        for (CSoundChannel* c = m_head; c; c = c->next)
            if (c->player != player)
                return;
    }
    closeDeviceIfOpen(0);
}

void SoundMix::resumePlayer(SoundChannelHost* player)
{
    if (isOpen())
        return;
    {
        Lock lock(*this);
        CSoundChannel* found = nullptr;
        for (CSoundChannel* c = m_head; c && !found; c = c->next)
            if (c->player == player)
                found = c;
        if (!found)
            return;
        // Only the player's first channel in the list is set to fade in when the output returns.
        found->fadeIn = true;
    }
    openDevice();
}

void SoundMix::closeWhenIdle()
{
    bool idle;
    {
        Lock lock(*this);
        // Counting frames instead of mixes keeps the idle time independent of the buffer size; the
        // 64-bit product cannot overflow.
        idle = int64_t(m_idleMixes) * m_frames44PerBuffer > kIdleFrames44;
    }
    if (idle && mayCloseWhenIdle())
        closeDeviceIfOpen(0);
}

void SoundMix::setPlaybackMode(int32_t mode)
{
    if (mode == m_playbackMode)
        return;
    m_playbackMode = mode;
    applyPlaybackMode();
}

// Estimates the stream frame now heard from the frames played plus the time since the last buffer.
// With shift 1, 1000 samples per block, 45100 frames played and 20 ms elapsed: 440 + 22550 + 500 =
// 23490, which gives frame 23.
int32_t SoundMix::streamFramePosition(const CSoundChannel* channel)
{
    Lock lock(*this);
    if (!channel->mixer || !channel->def)
        return 0;
    const int32_t blockSamples = channel->def->samplesPerBlock;
    // Blocks of no samples (a stream head may declare so) have no frames.
    if (blockSamples <= 0)
        return 0;
    const int32_t shift = SoundFormat::rateShift(channel->def->format);
    const int64_t d = m_owner->soundClockMs() - channel->lastPlayedTime;
    // From 64 ms on the estimate stays at 2772 frames (63 ms), so the position cannot run far
    // ahead when no buffer follows. A negative difference counts as 0.
    const int64_t sinceBuffer = channel->sourceDry ? 0 : (d < 64 ? std::max<int64_t>(d, 0) * 44 : 2772);
    const int64_t heard = (sinceBuffer >> shift) + (int64_t(channel->playedFrames) >> shift) + blockSamples / 2;
    return int32_t(heard / blockSamples);
}

bool SoundMix::openDevice()
{
    if (isOpen())
        return true;
    m_idleMixes = 0;
    allocateBuffers();
    m_playTime.fill(0);
    // Without a first buffer there is nothing to play from, so the device is not opened and the
    // result is false.
    if (m_buffers[0])
        openDevice(&m_format);
    else
        closeDeviceIfOpen(0);
    CSoundChannel* first = nullptr;
    {
        Lock lock(*this);
        first = m_head;
    }
    if (isOpen() && first && first->player)
        first->player->noteSoundActivity(true);
    return isOpen();
}

void SoundMix::closeDeviceIfOpen(int32_t arg)
{
    if (!isOpen())
        return;
    CSoundChannel* first = nullptr;
    {
        Lock lock(*this);
        first = m_head;
    }
    if (first && first->player)
        first->player->noteSoundActivity(false);
    closeDevice(arg);
    Lock lock(*this);
    // A closed device gives no buffers back, so the marks are cleared here for the next opening to
    // find them free.
    for (BufferRecord& r : m_records)
        r.queued = 0;
    for (CSoundChannel* c = m_head; c; c = c->next)
        c->lastPlayedTime = 0;
}

void SoundMix::allocateBuffers()
{
    Lock lock(*this);
    // Turns the 44k length into device frames: 1024 at shift 1 gives 512. If the size is
    // unchanged, the existing buffers are kept.
    const int32_t frames = m_frames44PerBuffer >> SoundFormat::rateShift(m_format);
    if (m_buffers[0] && frames == m_framesPerBuffer)
        return;
    freeBuffers();
    m_framesPerBuffer = frames;
    m_bytesPerBuffer = frames * SoundFormat::frameSize(m_format);
    const int32_t count = m_bufferCount;
    // Starts from zero because addBuffer counts up each buffer it makes.
    m_bufferCount = 0;
    for (int32_t i = 0; i < count; ++i)
        addBuffer(i);
    // Scratch blocks are sized at 4 bytes for each 44k frame, whatever the device format.
    m_scratchBytes = m_frames44PerBuffer * 4;
}

void SoundMix::freeBuffers()
{
    // The count of buffers in use stays: allocateBuffers makes as many again.
    Lock lock(*this);
    for (int32_t i = 0; i < kMaxBuffers; ++i) {
        m_buffers[size_t(i)].reset();
        m_records[size_t(i)] = BufferRecord {};
    }
}

void SoundMix::addBuffer(int32_t index)
{
    if (index < 0 || index >= kMaxBuffers)
        return;
    Lock lock(*this);
    if (m_buffers[size_t(index)])
        return;
    m_buffers[size_t(index)] = std::make_unique<uint8_t[]>(size_t(m_bytesPerBuffer));
    BufferRecord& r = m_records[size_t(index)];
    // The record points into the buffer allocated above, so the two are also reset together.
    r = BufferRecord {0, m_buffers[size_t(index)].get(), m_bytesPerBuffer, index, 0};
    recordAllocated(&r);
    ++m_bufferCount;
}

void SoundMix::releaseBuffer(int32_t index)
{
    if (index < 0 || index >= kMaxBuffers)
        return;
    Lock lock(*this);
    // A queued buffer may still be in the device's use, so it is left in place.
    if (!m_buffers[size_t(index)] || m_records[size_t(index)].queued)
        return;
    m_buffers[size_t(index)].reset();
    m_records[size_t(index)] = BufferRecord {};
    --m_bufferCount;
}

bool SoundMix::isBufferFree(int32_t index) const
{
    return index >= 0 && index < kMaxBuffers && m_buffers[size_t(index)] && !m_records[size_t(index)].queued;
}

void SoundMix::bufferQueued(int32_t index, int32_t delayMs)
{
    if (index < 0 || index >= kMaxBuffers)
        return;
    m_records[size_t(index)].queued = 0;
    // The time the buffer should be heard: at clock 5000 with a delay of 90 ms, 5090.
    m_playTime[size_t(index)] = int32_t(m_owner->soundClockMs() + delayMs);
}

// Blocks are allocated on first use and kept. Once kMaxChannels are handed out, further requests
// share a single overflow block, so its contents last only until the next such request is filled.
uint8_t* SoundMix::nextScratch()
{
    if (m_scratchNext >= kMaxChannels) {
        if (!m_overflowScratch)
            m_overflowScratch = std::make_unique<uint8_t[]>(size_t(std::max(m_scratchBytes, 4096)));
        return m_overflowScratch.get();
    }
    auto& s = m_scratch[size_t(m_scratchNext++)];
    if (!s)
        s = std::make_unique<uint8_t[]>(size_t(std::max(m_scratchBytes, 4096)));
    return s.get();
}

} // namespace media
