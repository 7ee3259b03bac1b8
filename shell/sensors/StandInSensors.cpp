/*
 * Simulates the sensor hardware and the location service. The constructor publishes the device and
 * installs the factories that build sources on it; the sources then attach themselves. Positions,
 * permission changes and denials are only marked pending when they arise, and advanceTo() delivers
 * them along with the accelerometer samples that have come due. The device holds one raw pointer
 * for each kind of source, which the detach calls clear.
 */
#include "shell/sensors/StandInSensors.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/globals/CTVirtualGlobals.h"
#include "player/entry/PlayerEntryGuard.h"
#include "shell/sensors/LinuxSensorSources.h"

#include <cmath>
#include <optional>
#include <utility>

namespace shell {

namespace {

StandInSensors* g_device = nullptr;

coreplayer::SensorEventSource* makeAccelerometer(coreplayer::CTGlobals& globals)
{
    return g_device ? new LinuxAccelerometerSource(globals, *g_device) : nullptr;
}

coreplayer::SensorEventSource* makeGeolocation(coreplayer::CTGlobals& globals)
{
    return g_device ? new LinuxGeolocationSource(globals, *g_device) : nullptr;
}

// Runs 'work' inside the entry guard of the player of the source's first
// registered object; nothing without one.
template <typename Work>
void enterFirstPlayer(coreplayer::SensorEventSource& source, Work&& work)
{
    // Callers clear their pending state before coming here, so a callback that finds no object or
    // player is dropped, not kept for later.
    if (source.count() == 0)
        return;
    coreplayer::CorePlayer* player = source.objectAt(0)->sensorPlayer();
    if (!player)
        return;
    coreplayer::PlayerEntryGuard::enter(*player, std::forward<Work>(work));
}

} // namespace

StandInSensors::StandInSensors()
{
    g_device = this;
    coreplayer::CTVirtualGlobals::setSensorSourceFactories(makeAccelerometer, makeGeolocation);
}

StandInSensors::~StandInSensors()
{
    coreplayer::CTVirtualGlobals::setSensorSourceFactories(nullptr, nullptr);
    // A newer device may have taken the pointer; only its own entry is cleared.
    if (g_device == this)
        g_device = nullptr;
}

StandInSensors* StandInSensors::installed() { return g_device; }

void StandInSensors::setPosition(const GeolocationFix& fix)
{
    m_position = fix;
    m_positionPending = true;
}

void StandInSensors::changeAuthorization(LocationAuthorization status)
{
    m_pendingAuthorization = status;
}

void StandInSensors::requestAuthorization()
{
    // With NotDetermined as the configured answer the request stays open and no callback comes.
    if (m_answer != LocationAuthorization::NotDetermined)
        m_pendingAuthorization = m_answer;
}

void StandInSensors::startUpdatingLocation()
{
    m_updating = true;
    // A start delivers the current position (or the denial) again.
    m_positionPending = m_position.has_value();
    // Both flags are set because the permission at the next advance decides which of the two is
    // delivered.
    m_failurePending = true;
}

void StandInSensors::attachAccelerometer(LinuxAccelerometerSource* source, uint32_t intervalMs)
{
    m_accelerometer = source;
    // The setter raises an interval of 0 to 1. The sampling loop adds the interval until it passes
    // the present, so with 0 it would never end.
    setAccelerometerInterval(intervalMs);
    // The first advance after attaching then samples at once and starts a new phase.
    m_nextSampleMs.reset();
}

void StandInSensors::interfaceDidRotate(uint32_t code)
{
    m_orientation = code;
    if (m_accelerometer)
        m_accelerometer->viewDidRotate();
}

void StandInSensors::detachAccelerometer(LinuxAccelerometerSource* source)
{
    // A source that goes away after another has replaced it must not detach its successor.
    if (m_accelerometer == source)
        m_accelerometer = nullptr;
}

void StandInSensors::detachGeolocation(LinuxGeolocationSource* source)
{
    if (m_geolocation == source)
        m_geolocation = nullptr;
}

void StandInSensors::advanceTo(double nowMs)
{
    sampleAccelerometer(nowMs);
    serveGeolocation(nowMs);
}

void StandInSensors::sampleAccelerometer(double nowMs)
{
    if (!m_accelerometer)
        return;
    if (!m_nextSampleMs)
        m_nextSampleMs = std::ceil(nowMs);   // whole milliseconds, as the platform stamps them
    // A clock that jumped far (a stopped window) does not replay every sample it passed.
    const double interval = double(m_sampleInterval);
    // The skip keeps the phase. With an interval of 100, a next sample at 200 and the clock at
    // 1350, the gap of 1150 exceeds 1000 and leaves a remainder of 50, so sampling resumes at 1300
    // with one sample.
    if (nowMs - *m_nextSampleMs > 10 * interval)
        m_nextSampleMs = nowMs - std::fmod(nowMs - *m_nextSampleMs, interval);
    // Every due sample moves the attitude; each would replace the one
    // before in the source's record before any object reads it, so only
    // the last is handed over.
    std::optional<std::pair<AccelerationReading, double>> last;
    for (; *m_nextSampleMs <= nowMs; *m_nextSampleMs += interval)
        last.emplace(m_tilt.nextSample(interval), *m_nextSampleMs);
    if (!last)
        return;
    LinuxAccelerometerSource* source = m_accelerometer;
    enterFirstPlayer(*source, [&] { source->deliverReading(last->first, kUptimeAtStartMs + last->second); });
}

void StandInSensors::serveGeolocation(double nowMs)
{
    if (!m_geolocation)
        return;
    if (m_pendingAuthorization) {
        const LocationAuthorization status = *m_pendingAuthorization;
        // Reset before the callback, so that a change requested during it waits for the next
        // advance and is not wiped.
        m_pendingAuthorization.reset();
        m_authorization = status;
        LinuxGeolocationSource* source = m_geolocation;
        enterFirstPlayer(*source, [&] { source->authorizationChanged(status); });
        // The callback may have led to the source being detached; nothing further can be delivered
        // then.
        if (!m_geolocation)
            return;
    }
    if (!m_updating)
        return;
    const bool authorised = m_authorization == LocationAuthorization::Always || m_authorization == LocationAuthorization::WhenInUse;
    if (authorised && m_positionPending && m_position) {
        m_positionPending = false;
        // A delivered position also cancels the waiting failure: a denial after it changes the
        // muted state, but locationFailed() comes only after another start. With Restricted or
        // NotDetermined neither branch runs and the flags stay set.
        m_failurePending = false;
        const GeolocationFix fix = *m_position;
        LinuxGeolocationSource* source = m_geolocation;
        // The stamp is a whole millisecond on the device's uptime: a clock of 250.4 gives 1250.
        enterFirstPlayer(*source, [&] { source->locationUpdate(fix, kUptimeAtStartMs + std::round(nowMs)); });
    } else if (m_authorization == LocationAuthorization::Denied && m_failurePending) {
        m_failurePending = false;
        LinuxGeolocationSource* source = m_geolocation;
        enterFirstPlayer(*source, [&] { source->locationFailed(1); });
    }
}

} // namespace shell
