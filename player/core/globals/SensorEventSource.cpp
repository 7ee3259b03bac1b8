#include "player/core/globals/SensorEventSource.h"

#include "base/FatalStop.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/globals/VirtualGlobals.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace coreplayer {

void AccelerometerEventInfo::reset()
{
    timestamp = x = y = z = NAN;
}

void AccelerometerEventInfo::copyFrom(const SensorEventInfo& other)
{
    const auto& from = static_cast<const AccelerometerEventInfo&>(other);
    timestamp = from.timestamp;
    x = from.x;
    y = from.y;
    z = from.z;
}

void GeolocationEventInfo::reset()
{
    timestamp = latitude = longitude = altitude = horizontalAccuracy = verticalAccuracy = speed = heading = NAN;
}

void GeolocationEventInfo::copyFrom(const SensorEventInfo& other)
{
    const auto& from = static_cast<const GeolocationEventInfo&>(other);
    timestamp = from.timestamp;
    latitude = from.latitude;
    longitude = from.longitude;
    altitude = from.altitude;
    horizontalAccuracy = from.horizontalAccuracy;
    verticalAccuracy = from.verticalAccuracy;
    speed = from.speed;
    heading = from.heading;
}

SensorEventSource::~SensorEventSource()
{
    for (uint32_t i = 0; i < m_count; ++i)
        m_items[i]->sourceGone();
    std::free(m_items);
    delete m_sample;
}

void SensorEventSource::grow()
{
    // 128 at first, doubling up to 15 times that, then by half again.
    constexpr uint32_t kFirst = 128;
    constexpr uint32_t kLimit = 1073741823;
    uint64_t capacity = m_capacity == 0 ? kFirst : m_capacity <= 15 * kFirst ? uint64_t(m_capacity) * 2 : uint64_t(m_capacity) * 3 / 2;
    if (capacity > kLimit)
        base::fatalStopWithMessage("sensor object list: out of memory");
    auto* items = static_cast<SensorRegistrant**>(std::realloc(m_items, size_t(capacity) * sizeof(SensorRegistrant*)));
    if (!items)
        base::fatalStopWithMessage("sensor object list: out of memory");
    m_items = items;
    m_capacity = uint32_t(capacity);
}

void SensorEventSource::addSensorObject(SensorRegistrant* object)
{
    if (m_count == m_capacity)
        grow();
    m_items[m_count++] = object;
    // Every registration recomputes, so an object that asked for a shorter
    // interval before it registered is served at its pace; the first starts
    // the source.
    recomputeInterval();
    if (m_count == 1)
        start();
}

bool SensorEventSource::isMuted()
{
    return isMutedBySource() || isMutedByPlatform();
}

void SensorEventSource::removeSensorObject(SensorRegistrant* object)
{
    SensorRegistrant** end = m_items + m_count;
    SensorRegistrant** found = std::find(m_items, end, object);
    if (found == end)
        return;
    std::memmove(found, found + 1, size_t(end - found - 1) * sizeof(SensorRegistrant*));
    --m_count;
    recomputeInterval();
    if (m_count == 0) {
        stop();
        if (VirtualGlobals* services = m_globals.virtualGlobals())
            services->releaseSource(this);
    }
}

void SensorEventSource::recomputeInterval()
{
    double interval = kNoInterval;
    for (uint32_t i = 0; i < m_count; ++i)
        interval = std::min(interval, m_items[i]->requestedInterval());
    m_minimumInterval = interval;
    applyInterval();
}

AccelerometerEventSource::AccelerometerEventSource(CTGlobals& globals) : SensorEventSource(globals)
{
    adoptSample(new AccelerometerEventInfo);
}

bool AccelerometerEventSource::isMuted()
{
    const int8_t administrator = globals().settings().muteAccelerometer;
    if (administrator >= 0)
        return administrator != 0;
    VirtualGlobals* services = globals().virtualGlobals();
    if (!services || !services->isAccelerometerSupported())
        return true;
    return isMutedBySource() || isMutedByPlatform();
}

bool AccelerometerEventSource::isMutedByPlatform()
{
    VirtualGlobals* services = globals().virtualGlobals();
    return !services || !services->isAccelerometerSupported();
}

GeolocationEventSource::GeolocationEventSource(CTGlobals& globals) : SensorEventSource(globals)
{
    adoptSample(new GeolocationEventInfo);
}

bool GeolocationEventSource::isMutedByPlatform()
{
    VirtualGlobals* services = globals().virtualGlobals();
    return !services || !services->isGeolocationSupported();
}

} // namespace coreplayer
