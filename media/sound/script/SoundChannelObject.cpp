/*
 * Ties a script's SoundChannel to the channel the mixer plays. start makes that channel and offers
 * it to the mixer, the accessors read and set it while it lasts, and releaseChannel cuts the link.
 * For a dynamic sound, pumpSampleSource asks script for samples through "sampleData" events and
 * pushes them into the channel's decoder until it holds enough. A listener may stop the channel in
 * the middle of this, so m_channel and m_sound must be tested again after script has run.
 */
#include "vm/core/strings/String.h"   // before the natives, whose counted fields need it
#include "media/sound/script/SoundNatives.h"

#include "base/Saturating.h"
#include "gc/collector/GC.h"
#include "gc/roots/GCRoot.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/decoders/SampleDataDecoder.h"
#include "media/sound/mixer/CSoundChannel.h"
#include "media/sound/mixer/SoundMix.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "media/sound/script/SoundXform.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr double kFramesPerMs = 44.1;
// A peak is a channel's max minus min, at most 65535 for 16-bit sound, so the scaled value stays
// below 1. A swing of 32768 reads as 0.5.
constexpr double kPeakScale = 1.0 / 65536.0;

CorePlayer* playerOf(OxmObject* object) { return static_cast<PlayerOxmCore*>(object->core())->corePlayer(); }

// The decoder of a dynamic sound's channel; null for other channels.
media::SampleDataDecoder* sampleSourceOf(media::CSoundChannel* channel)
{
    // The codec is tested before the cast; a channel without a decoder also gives null.
    if (!channel || !channel->def || media::SoundFormat::codec(channel->def->format) != media::SoundCodec::ScriptSound)
        return nullptr;
    return dynamic_cast<media::SampleDataDecoder*>(channel->decoder.get());
}

// A frame is two floats, 8 bytes: the largest block is 8192 frames, and one under 2048 frames
// (16384 bytes) is the sound's last.
constexpr uint32_t kMaxSampleDataBytes = 65536;
constexpr uint32_t kFullBlockBytes = 16384;

} // namespace

// A root over one pointer to the script channel, outside the collected heap.
struct SoundChannelObject::Keep {
    // The member order matters: object holds the pointer before root registers its address, and
    // root goes away first on destruction.
    Keep(KKgc::GC* gc, SoundChannelObject* channel) : object(channel), root(gc, &object, sizeof object) { }
    SoundChannelObject* object;
    KKgc::GCRoot root;
};

SoundChannelObject::SoundChannelObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }

SoundChannelObject::~SoundChannelObject()
{
    releaseChannel(false);
    m_sound.clear();
    m_lastPosition = 0;
}

bool SoundChannelObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // Keeps the Sound alive while this object refers to it, since the mixer's channel points at
    // the Sound's def.
    gc->markPointer(m_sound.get());
    return false;
}

bool SoundChannelObject::start(SoundObject* sound, bool streaming, int32_t loops, double startTime)
{
    CorePlayer* player = playerOf(this);
    if (!player)
        return false;
    m_sound = sound;
    auto* channel = new media::CSoundChannel(&soundHostOf(*player), sound->soundContextTag());
    m_channel = channel;
    // The channel's own reference to this object, until the mixer drops it.
    m_keep = std::make_unique<Keep>(gc(), this);
    channel->def = &sound->def();
    // The tag the spectrum snapshot records; stopAll and areSoundsInaccessible
    // check the channel's own context (its constructor's argument), the same.
    channel->ownerTag = sound->soundContextTag();
    channel->scriptChannel = this;
    channel->startPending = streaming;
    channel->loops = loops;
    // Milliseconds to 44.1k frames: 1500 ms is frame 66150.
    channel->inPoint = base::saturatingToInt32(startTime * kFramesPerMs);
    // Held across the admission: a dynamic sound's first "sampleData"
    // listener runs inside it and may stop the channel.
    channel->retain();
    const bool admitted = globalsOf(*player).soundMix()->addChannel(channel, contentVersionOf(*player));
    channel->release();
    if (admitted)
        return true;
    // The listener may have stopped the channel during admission, leaving m_channel null, so each
    // step here allows for that.
    if (media::SampleDataDecoder* source = sampleSourceOf(m_channel))
        source->setEnded();
    if (m_channel)
        m_channel->stop();
    releaseChannel(false);
    m_sound.clear();
    return false;
}

void SoundChannelObject::releaseChannel(bool locked)
{
    media::CSoundChannel* channel = m_channel;
    if (!channel)
        return;
    // Cleared before the rest, so that a second or nested call finds nothing left to release.
    m_channel = nullptr;
    // A dynamic sound's source is ended first, after which pumpSampleSource asks it for nothing
    // more.
    if (media::SampleDataDecoder* source = sampleSourceOf(channel))
        source->setEnded();
    if (locked) {
        CorePlayer* player = playerOf(this);
        // The audio callback mixes under this same lock, so the channel is not stopped in the
        // middle of a fill.
        KKgc::PlatformCriticalSectionLock hold(globalsOf(*player).soundLock());
        channel->stop();
        channel->dropScriptChannel();
        channel->release();
        return;
    }
    channel->stop();
    channel->dropScriptChannel();
    channel->release();
}

void SoundChannelObject::stop()
{
    // The lock is reached through the player; without one the release runs unlocked.
    releaseChannel(playerOf(this) != nullptr);
    m_sound.clear();
}

double SoundChannelObject::get_position()
{
    // Start point plus frames played, back in milliseconds. Once the channel is gone, the answer
    // is the value from the last read made while it was there.
    if (m_channel)
        m_lastPosition = (double(m_channel->inPoint) + double(m_channel->playedFrames)) / kFramesPerMs;
    return m_lastPosition;
}

OxmObject* SoundChannelObject::get_soundTransform()
{
    // The channel's own transform wins while there is one; the copy taken here still answers after
    // the channel is released.
    if (m_channel && m_channel->transform)
        m_transform = *m_channel->transform;
    return newScriptSoundTransform(static_cast<PlayerToplevel*>(toplevel()), m_transform);
}

void SoundChannelObject::set_soundTransform(OxmObject* sndTransform)
{
    if (!sndTransform)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).newStringUTF8("soundChannel"));
    // Stored even without a channel, so that a later read gives it back.
    soundXformFromTransform(m_transform, sndTransform);
    if (m_channel)
        m_channel->setTransform(m_transform);
}

double SoundChannelObject::get_leftPeak()
{
    if (!m_channel)
        return 0;
    // Reading a peak is what turns its measuring on, so the first read answers whatever the
    // channel holds so far.
    m_channel->measurePeaks = true;
    return m_channel->leftPeak * kPeakScale;
}

double SoundChannelObject::get_rightPeak()
{
    if (!m_channel)
        return 0;
    m_channel->measurePeaks = true;
    return m_channel->rightPeak * kPeakScale;
}

void SoundChannelObject::channelCompleted()
{
    dispatchSimpleEvent(this, CoreStrings::of(core()).internStringLatin1("soundComplete"), false, false);
}

void SoundChannelObject::pumpSampleSource()
{
    if (!m_channel || !m_sound)
        return;
    media::SampleDataDecoder* source = sampleSourceOf(m_channel);
    ByteArrayObject* data = m_sound->sampleData();
    if (!source || !data || source->ended())
        return;
    CorePlayer* player = playerOf(this);
    const media::SoundMix* mix = player ? globalsOf(*player).soundMixIfMade() : nullptr;
    const int32_t mixerBuffering = mix ? mix->frames44PerBuffer() * mix->bufferCount() : 0;
    // The listener may stop the channel, which lets go of the Sound; the
    // stack keeps it.
    SoundObject* sound = m_sound.get();
    String* type = CoreStrings::of(core()).internStringLatin1("sampleData");
    std::vector<int16_t> block;
    // Script errors from the listener and the RangeError thrown below both end in the catch, which
    // reports them as uncaught instead of passing them to the caller.
    ExceptionFrame frame(core());
    try {
        // Frames kept back from the last block go in first.
        source->flushWaiting();
        // Asks for more only while a block of the largest size still fits and no frames are held
        // back.
        while (source->waiting() == 0 && source->buffered() < source->capacity() - source->maxBlock()) {
            ByteArrayBuffer& bytes = data->array()->buffer();
            // The listener writes from the start, and the position afterwards tells how much it
            // wrote. The length can't tell, as it may be left from a longer earlier block.
            bytes.setPosition(0);
            dispatchSampleDataEvent(sound, type, false, false, double(source->position()), data);
            // The listener stopped the channel.
            if (!m_sound || !m_channel)
                return;
            const uint32_t written = bytes.getPosition();
            // Only whole stereo frames are accepted: 20 bytes is an error. The source is ended
            // before the throw, so the next pump returns early instead of raising the error again.
            if (written % 8 != 0 || bytes.getLength() > kMaxSampleDataBytes) {
                source->setEnded();
                toplevel()->throwRangeError(kInvalidParameter);
            }
            if (written == 0) {
                source->setEnded();
                return;
            }
            const int32_t frames = int32_t(written / 8);
            block.resize(size_t(frames) * 2);
            bytes.setPosition(0);
            for (int16_t& sample : block) {
                // Full scale is 1.0: it gives 32768, clamped to 32767, while -1.0 gives exactly
                // -32768.
                const long v = std::lrint(bytes.readFloat() * 32768.0);
                sample = int16_t(std::clamp<long>(v, -32768, 32767));
            }
            source->pushBlock(block.data(), frames, mixerBuffering);
            sound->def().starved = false;
            // A short block is pushed before the source is ended, so its frames are kept: 1000
            // frames (8000 bytes) go in, and no further event follows.
            if (written < kFullBlockBytes) {
                source->setEnded();
                return;
            }
        }
    } catch (const ScriptException&) {
        frame.beginCatch();
        auto* core = static_cast<PlayerOxmCore*>(this->core());
        core->handleUncaughtExceptionIn(CoreErrors::of(core).pendingException(), playerToplevel());
    }
}

void SoundChannelObject::dropChannelReference()
{
    // Without this root the object lives only as long as something else refers to it.
    m_keep.reset();
}

const void* SoundChannelObject::soundContentOwner() const { return m_sound ? m_sound->ownerMovie() : nullptr; }

} // namespace coreplayer
