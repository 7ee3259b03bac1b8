/*
 * Turns listener changes on a script sensor object into sample delivery. The listener counts drive
 * everything: listenerAdded and listenerRemoved use them to decide when m_source and m_timer are
 * taken up and given up. A timer firing leads to deliver(), which filters the source's sample,
 * converts its time and hands it to the subclass's dispatchSample. The accelerometer and
 * geolocation classes differ just in which source they ask for, how they unpack a sample and their
 * status codes. m_source may turn null at any point through sourceGone(), so methods test it
 * before use.
 */
#include "services/sensors/SensorObject.h"

#include "services/sensors/SensorIntervalTimer.h"

#include "gc/collector/GC.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/globals/VirtualGlobals.h"
#include "player/core/clock/PlayerClock.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/types/EventTypeIndex.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/system/script/MovieSandbox.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace coreplayer {

using namespace qorex;

namespace {

VirtualGlobals* services(CorePlayer* player)
{
    // A null player gives null here, so callers need to test just the one returned pointer.
    return player ? globalsOf(*player).virtualGlobals() : nullptr;
}

bool isType(const String* type, const char* name)
{
    return type && String::equalsLatin1(type, name, int32_t(std::strlen(name)));
}

SensorEventSource* makeGenericAccelerometer(CTGlobals& globals) { return new AccelerometerEventSource(globals); }
SensorEventSource* makeGenericGeolocation(CTGlobals& globals) { return new GeolocationEventSource(globals); }

} // namespace

bool accelerometerSupported(PlayerOxmCore* core)
{
    VirtualGlobals* found = services(core ? core->corePlayer() : nullptr);
    return found && found->isAccelerometerSupported();
}

bool geolocationSupported(PlayerOxmCore* core)
{
    VirtualGlobals* found = services(core ? core->corePlayer() : nullptr);
    return found && found->isGeolocationSupported();
}

double storedSensorInterval(double requested)
{
    // NaN is caught first because it would pass through min and trunc and then fail the comparison
    // with the minimum, ending up stored. Examples: 20.9 gives 20, 3 gives 15, and 1e12 is capped
    // at 4294967295.
    const double value = std::isnan(requested) ? 0 : std::trunc(std::min(requested, double(std::numeric_limits<uint32_t>::max())));
    return value < SensorObject::kMinimumIntervalMs ? SensorObject::kMinimumIntervalMs : value;
}

SensorObject::~SensorObject()
{
    // Teardown relies on m_timer and m_source alone. It cannot ask eventSource(), because the
    // subclass override is already gone when this base destructor runs.
    stopTimer();
    leaveSource();
}

void SensorObject::construct()
{
    // Code of no movie is the runtime's own.
    ScriptMovie* movie = origin() ? origin()->movie() : nullptr;
    if (movie && !movieSandbox(*playerCore(), *movie).application)
        playerToplevel()->throwErrorOfClass(BuiltinClassId::SecurityError, kApplicationFeatureError);
}

CorePlayer* SensorObject::sensorPlayer() const
{
    return playerCore() ? corePlayerOf(playerCore()) : nullptr;
}

bool SensorObject::isStatusType(String* type) const
{
    return isType(type, "status");
}

void SensorObject::listenerAdded(String* type)
{
    const bool status = isStatusType(type);
    // Worked out before the count changes below: the first "update" listener still finds 0 here,
    // while after the increment it would find 1 and no timer would start.
    const bool starting = !status && isType(type, "update") && m_updateListeners == 0;
    // Only the step from no listeners to one registers the object, so it is not added to the
    // source once per listener.
    if (m_statusListeners == 0 && m_updateListeners == 0) {
        if (SensorEventSource* source = eventSource()) {
            source->addSensorObject(this);
            m_source = source;
        }
    }
    ++(status ? m_statusListeners : m_updateListeners);
    // Comes after registration, so that a firing finds m_source set. If there was no source the
    // timer runs all the same, and deliver() returns without dispatching.
    if (starting)
        startTimer();
}

void SensorObject::listenerRemoved(String* type)
{
    if (!m_source)
        return;
    const bool status = isStatusType(type);
    // Like the start test, this reads the count before it drops: 1 means the last "update"
    // listener is going.
    const bool stopping = !status && isType(type, "update") && m_updateListeners == 1;
    uint32_t& count = status ? m_statusListeners : m_updateListeners;
    // The counts are unsigned, so decrementing 0 would wrap to 4294967295 and the object would
    // never leave its source.
    if (count > 0)
        --count;
    if (stopping)
        stopTimer();
    // A remaining "status" listener keeps the object registered even though its timer has stopped.
    if (m_statusListeners == 0 && m_updateListeners == 0)
        leaveSource();
}

void SensorObject::leaveSource()
{
    // The member is cleared before the source is called, so code that re-enters this object during
    // removal sees it as unregistered, and a second call does nothing.
    SensorEventSource* source = m_source;
    m_source = nullptr;
    if (source)
        source->removeSensorObject(this);
}

void SensorObject::startTimer()
{
    CorePlayer* player = sensorPlayer();
    IntervalMgr* manager = player ? intervalsOf(*player) : nullptr;
    if (!manager)
        return;
    PlayerToplevel* top = playerToplevel();
    // The link is shared between this object and the timer; stopTimer() reaches the timer through
    // it.
    auto link = std::make_shared<SensorTimerLink>();
    auto* timer = new (gc(), KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced)
        SensorIntervalTimer(*manager, m_requestedInterval, top ? top->currentScriptPlayer() : nullptr, origin(), this, link);
    // A result of 0 is treated as a refusal: the timer is deleted at once and m_timer is not set,
    // so a non-null m_timer means the manager accepted the timer.
    if (manager->addTimer(timer) == 0) {
        delete timer;
        return;
    }
    m_timer = std::move(link);
}

void SensorObject::stopTimer()
{
    if (!m_timer)
        return;
    // The link can outlast the timer it points to, so its pointer is tested separately from
    // m_timer.
    if (m_timer->timer)
        m_timer->timer->detach();
    m_timer.reset();
}

void SensorObject::setRequestedUpdateInterval(double interval)
{
    // NaN compares false here, so it is not rejected; it ends up stored as the minimum, 15.
    if (interval < 0)
        playerToplevel()->throwArgumentError(kInvalidArgument, CoreStrings::of(core()).internStringLatin1("interval"));
    // Stored before the restart and the recompute below, since startTimer() passes this field to
    // the new timer and the source can read it through requestedInterval().
    m_requestedInterval = storedSensorInterval(interval);
    if (m_timer)
        stopTimer();
    // Tests the listeners and not the old timer, so an object whose earlier timer was refused gets
    // another try here.
    if (m_updateListeners != 0)
        startTimer();
    if (m_source)
        m_source->recomputeInterval();
}

bool SensorObject::get_muted()
{
    // The fallback source is not kept in m_source, so asking for the state does not register the
    // object.
    SensorEventSource* source = m_source ? m_source : eventSource();
    return !source || source->isMuted();
}

void SensorObject::deliver()
{
    SensorEventSource* source = m_source;
    SensorEventInfo* sample = source ? source->sample() : nullptr;
    if (!sample)
        return;
    // NaN is never newer.
    if (!(sample->timestamp > m_lastDelivered))
        return;
    // Tested before m_lastDelivered moves, so a sample held back by muting still counts as new at
    // a later firing.
    if (source->isMuted() || m_updateListeners == 0)
        return;
    // Kept in platform time, the scale in which the next sample is compared. It starts at 0, so a
    // sample stamped 0 is not delivered.
    m_lastDelivered = sample->timestamp;
    double t;
    if (m_firstSample) {
        m_firstSample = false;
        PlayerToplevel* top = playerToplevel();
        m_scriptTimeBase = top ? PlayerClock::scriptTime(playerCore()->monotonicMs() - top->creationTime()) : 0;
        // Both bases are taken from the same sample and then stay fixed. If platform stamp 5000
        // arrives at script time 1200, it is sent as 1200, and a later stamp of 5100 as 1200 +
        // (5100 - 5000) = 1300.
        m_platformTimeBase = sample->timestamp;
        t = m_scriptTimeBase;
    } else {
        t = m_scriptTimeBase + (sample->timestamp - m_platformTimeBase);
    }
    // The shared record carries script time while the event is made, then
    // the platform's stamp again for the other objects of the source.
    sample->timestamp = t;
    dispatchSample(*sample, t);
    // Listeners run during the dispatch and may remove themselves, which clears m_source; hence
    // the member is read again and the earlier local is not used.
    if (m_source && m_source->sample())
        m_source->sample()->timestamp = m_lastDelivered;
}

void SensorObject::dispatchStatus(bool muted)
{
    CoreStrings& strings = CoreStrings::of(core());
    dispatchStatusEvent(this, playerCore()->constantString(eventtype::kStatus), false, false,
                        strings.internStringLatin1(statusCode(muted)), strings.internStringLatin1("status"));
}

SensorEventSource* AccelerometerObject::eventSource()
{
    VirtualGlobals* found = services(sensorPlayer());
    // The factory is handed over as a function pointer, so a source need be built only when the
    // services object has none.
    return found ? found->accelerometerSource(makeGenericAccelerometer) : nullptr;
}

void AccelerometerObject::dispatchSample(const SensorEventInfo& sample, double timestamp)
{
    // The downcast relies on m_source being filled solely from this class's own eventSource().
    const auto& info = static_cast<const AccelerometerEventInfo&>(sample);
    dispatchAccelerometerEvent(this, playerCore()->constantString(eventtype::kUpdate), false, false, info.x, info.y,
                               info.z, timestamp);
}

SensorEventSource* GeolocationObject::eventSource()
{
    VirtualGlobals* found = services(sensorPlayer());
    return found ? found->geolocationSource(makeGenericGeolocation) : nullptr;
}

void GeolocationObject::dispatchSample(const SensorEventInfo& sample, double timestamp)
{
    const auto& info = static_cast<const GeolocationEventInfo&>(sample);
    // The converted time is passed on its own after the fields, which go through unchanged.
    dispatchGeolocationEvent(this, playerCore()->constantString(eventtype::kUpdate), false, false, info.latitude,
                             info.longitude, info.altitude, info.horizontalAccuracy, info.verticalAccuracy, info.speed,
                             info.heading, timestamp);
}

} // namespace coreplayer
