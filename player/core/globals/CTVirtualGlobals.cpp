/*
 * Sensor sources are made through two process-wide factory pointers, looked up at each create
 * call, and only the cached accelerometer source is ever deleted here.
 */
#include "player/core/globals/CTVirtualGlobals.h"

#include "player/core/globals/SensorEventSource.h"

#include <atomic>

namespace coreplayer {

namespace {

std::atomic<CTVirtualGlobals::SourceFactory> g_accelerometerFactory { nullptr };
std::atomic<CTVirtualGlobals::SourceFactory> g_geolocationFactory { nullptr };

} // namespace

void CTVirtualGlobals::setSensorSourceFactories(SourceFactory accelerometer, SourceFactory geolocation)
{
    // Two separate stores: a concurrent reader can see the new accelerometer factory with the old
    // geolocation one.
    g_accelerometerFactory.store(accelerometer);
    g_geolocationFactory.store(geolocation);
}

SensorEventSource* CTVirtualGlobals::createAccelerometerSource()
{
    // Loaded once, so the null test and the call use the same pointer even if the factories change
    // in between.
    SourceFactory factory = g_accelerometerFactory.load();
    return factory ? factory(globals()) : nullptr;
}

SensorEventSource* CTVirtualGlobals::createGeolocationSource()
{
    SourceFactory factory = g_geolocationFactory.load();
    return factory ? factory(globals()) : nullptr;
}

void CTVirtualGlobals::releaseSource(SensorEventSource* source)
{
    // Null or any source other than the cached one is left alone; the slot is cleared before the
    // delete so it never holds a dangling pointer.
    if (source && source == cachedAccelerometer()) {
        cachedAccelerometer() = nullptr;
        delete source;
    }
}

} // namespace coreplayer
