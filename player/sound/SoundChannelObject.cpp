/*
 * Ties one script channel object to one CSoundChannel of the mixer. start builds the channel,
 * links the two objects in both directions and offers the channel to the mixer. While the channel
 * is held, position, transform and peaks come from it; without one, position and transform fall
 * back on stored values and the peaks read 0. stop and the destructor both go through
 * releaseChannel, which cuts the script link before giving up the channel. m_keep roots this
 * object until dropChannelReference.
 */
#include "vm/core/strings/String.h"   // before the natives, whose counted fields need it
#include "player/sound/SoundNatives.h"

#include "base/Saturating.h"
#include "gc/collector/GC.h"
#include "gc/roots/GCRoot.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/mixer/CSoundChannel.h"
#include "media/sound/mixer/SoundMix.h"
#include "player/core/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "player/sound/SoundXform.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"

namespace coreplayer {

using namespace qorex;

namespace {

// Converts both ways: a startTime of 1000 ms becomes an inPoint of 44100 frames, and get_position
// divides by the same factor.
constexpr double kFramesPerMs = 44.1;
// A raw peak of 32768 reads as 0.5 and one of 65536 as 1.
constexpr double kPeakScale = 1.0 / 65536.0;

CorePlayer* playerOf(OxmObject* object) { return static_cast<PlayerOxmCore*>(object->core())->corePlayer(); }

} // namespace

// A root over one pointer to the script channel, outside the collected heap.
struct SoundChannelObject::Keep {
    Keep(KKgc::GC* gc, SoundChannelObject* channel) : object(channel), root(gc, &object, sizeof object) { }
    // Must stay declared before root: members are initialized in declaration order, and root is
    // given the address of this pointer.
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
    gc->markPointer(m_sound.get());
    return false;
}

bool SoundChannelObject::start(SoundObject* sound, bool streaming, int32_t loops, double startTime)
{
    CorePlayer* player = playerOf(this);
    if (!player)
        return false;
    m_sound = sound;
    auto* channel = new CSoundChannel(player, 0);
    m_channel = channel;
    // The channel's own reference to this object, until the mixer drops it.
    m_keep = std::make_unique<Keep>(gc(), this);
    // The channel gets a bare pointer into the SoundObject, so m_sound has to hold the Sound for
    // as long as the channel may read the definition.
    channel->def = &sound->def();
    channel->scriptChannel = this;
    channel->startPending = streaming;
    channel->loops = loops;
    // Saturating keeps a very large startTime at the int32 limit instead of overflowing.
    channel->inPoint = base::saturatingToInt32(startTime * kFramesPerMs);
    // The channel is filled in completely before this call, because the mixer may use it from here
    // on.
    if (player->globals().soundMix()->addChannel(channel, player->contentVersion()))
        return true;
    channel->stop();
    releaseChannel(false);
    m_sound.clear();
    return false;
}

void SoundChannelObject::releaseChannel(bool locked)
{
    CSoundChannel* channel = m_channel;
    if (!channel)
        return;
    // Cleared before the calls below, so a nested releaseChannel finds nothing to do and the
    // channel is released once.
    m_channel = nullptr;
    if (locked) {
        CorePlayer* player = playerOf(this);
        KKgc::PlatformCriticalSectionLock hold(player->globals().soundLock());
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
    // The locked path takes the sound lock from the player without a null test, so it is chosen
    // only when there is a player. The Sound is let go afterwards, once the channel that reads its
    // definition has been stopped.
    releaseChannel(playerOf(this) != nullptr);
    m_sound.clear();
}

double SoundChannelObject::get_position()
{
    // The frame counts are added as doubles so that the sum cannot overflow an integer. An inPoint
    // of 44100 with 22050 frames played gives 1500 ms.
    if (m_channel)
        m_lastPosition = (double(m_channel->inPoint) + double(m_channel->playedFrames)) / kFramesPerMs;
    return m_lastPosition;
}

OxmObject* SoundChannelObject::get_soundTransform()
{
    // The channel's own transform, when it has one, replaces the stored copy, so the last values
    // read stay available after the channel is released.
    if (m_channel && m_channel->transform)
        m_transform = *m_channel->transform;
    return newScriptSoundTransform(static_cast<PlayerToplevel*>(toplevel()), m_transform);
}

void SoundChannelObject::set_soundTransform(OxmObject* sndTransform)
{
    if (!sndTransform)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).newStringUTF8("soundChannel"));
    // Stored first, so the setting is kept even when there is no channel to pass it to.
    soundXformFromTransform(m_transform, sndTransform);
    if (m_channel)
        m_channel->setTransform(m_transform);
}

double SoundChannelObject::get_leftPeak()
{
    if (!m_channel)
        return 0;
    // Reading a peak is what asks for peaks to be measured; this call still returns the value the
    // channel already holds.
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

void SoundChannelObject::dropChannelReference()
{
    // Destroys the collector root, after which this object lives only as long as something else
    // refers to it.
    m_keep.reset();
}

const void* SoundChannelObject::soundContentOwner() const { return m_sound ? m_sound->ownerMovie() : nullptr; }

} // namespace coreplayer
