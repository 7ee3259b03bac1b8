#include "player/core/globals/VirtualGlobals.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/globals/SensorEventSource.h"

namespace coreplayer {

VirtualGlobals::~VirtualGlobals()
{
    delete m_accelerometer;
    delete m_geolocation;
}

void VirtualGlobals::releaseSource(SensorEventSource* source)
{
    if (!source)
        return;
    if (source == m_accelerometer)
        m_accelerometer = nullptr;
    else if (source == m_geolocation)
        m_geolocation = nullptr;
    delete source;
}

int32_t VirtualGlobals::getScreenDPI() const
{
    return m_globals.settings().screenDPI;
}

void VirtualGlobals::setScreenDPI(int32_t dpi)
{
    m_globals.settings().screenDPI = dpi;
    m_globals.settings().screenDPIConfigured = true;
}

SensorEventSource* VirtualGlobals::accelerometerSource(SensorEventSource* (*makeGeneric)(CTGlobals&))
{
    if (!m_accelerometer)
        m_accelerometer = createAccelerometerSource();
    if (!m_accelerometer && m_genericAccelerometer && makeGeneric)
        m_accelerometer = makeGeneric(m_globals);
    return m_accelerometer;
}

SensorEventSource* VirtualGlobals::geolocationSource(SensorEventSource* (*makeGeneric)(CTGlobals&))
{
    if (!m_geolocation)
        m_geolocation = createGeolocationSource();
    if (!m_geolocation && m_genericGeolocation && makeGeneric)
        m_geolocation = makeGeneric(m_globals);
    return m_geolocation;
}

} // namespace coreplayer
