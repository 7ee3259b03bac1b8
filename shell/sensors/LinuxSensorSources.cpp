#include "shell/sensors/LinuxSensorSources.h"

#include <cmath>

namespace shell {

using coreplayer::AccelerometerEventInfo;
using coreplayer::GeolocationEventInfo;

LinuxAccelerometerSource::LinuxAccelerometerSource(coreplayer::CTGlobals& globals, StandInSensors& device)
    : AccelerometerEventSource(globals)
    , m_device(device)
    , m_orientation(device.orientation())
{
}

LinuxAccelerometerSource::~LinuxAccelerometerSource()
{
    stop();
}

bool LinuxAccelerometerSource::isMuted()
{
    return m_device.accelerometerMutedByUser() || AccelerometerEventSource::isMuted();
}

void LinuxAccelerometerSource::storeSample(const coreplayer::SensorEventInfo& info)
{
    // The base class runs first and the turn is then made in its record, so x and y are copied out
    // before either is overwritten. With orientation 3, a stored (0.5, 1) becomes (-1, 0.5).
    AccelerometerEventSource::storeSample(info);
    AccelerometerEventInfo& sample = accelerometerSample();
    const double x = sample.x;
    const double y = sample.y;
    switch (m_orientation) {
    case 2:   // upside down
        sample.x = -x;
        sample.y = -y;
        break;
    case 3:   // rotated right
        sample.x = -y;
        sample.y = x;
        break;
    case 4:   // rotated left
        sample.x = y;
        sample.y = -x;
        break;
    default:
        break;
    }
}

uint32_t LinuxAccelerometerSource::intervalMs() const
{
    const double interval = minimumInterval();
    // Converting a double beyond the range of uint32_t is undefined, so the cap comes before the
    // cast. A fraction is dropped: 16.7 gives 16.
    return interval >= 4294967295.0 ? 4294967295u : uint32_t(interval);
}

void LinuxAccelerometerSource::start()
{
    if (m_attached)
        return;
    m_attached = true;
    m_device.attachAccelerometer(this, intervalMs());
}

void LinuxAccelerometerSource::applyInterval()
{
    if (m_attached)
        m_device.setAccelerometerInterval(intervalMs());
}

void LinuxAccelerometerSource::stop()
{
    if (!m_attached)
        return;
    m_attached = false;
    m_device.detachAccelerometer(this);
}

void LinuxAccelerometerSource::deliverReading(const AccelerationReading& reading, double timestampMs)
{
    AccelerometerEventInfo info;
    info.timestamp = timestampMs;
    info.x = -reading.x;
    info.y = -reading.y;
    info.z = -reading.z;
    storeSample(info);
}

LinuxGeolocationSource::LinuxGeolocationSource(coreplayer::CTGlobals& globals, StandInSensors& device)
    : GeolocationEventSource(globals)
    , m_device(device)
{
    m_storedStatus = int(device.authorization());
    m_muted = isMutedByPlatform();
}

LinuxGeolocationSource::~LinuxGeolocationSource()
{
    m_device.stopUpdatingLocation();
    m_device.detachGeolocation(this);
}

bool LinuxGeolocationSource::isMutedByPlatform()
{
    // While objects are registered, the state they were last told stands until a callback changes
    // it. With none, setMuted() does nothing, so the state is worked out afresh from the current
    // permission.
    if (count() > 0)
        return m_muted;
    // Location services are always on for the stand-in.
    m_muted = !authorised(int(m_device.authorization()));
    return m_muted;
}

void LinuxGeolocationSource::start()
{
    // Only the first start attaches and, if the user has not been asked, requests permission.
    // stop() leaves the source attached, so permission changes still reach it.
    if (!m_platformObject) {
        m_platformObject = true;
        m_device.attachGeolocation(this);
        m_storedStatus = int(m_device.authorization());
        if (m_storedStatus == 0)
            m_device.requestAuthorization();
    }
    m_device.startUpdatingLocation();
}

void LinuxGeolocationSource::stop()
{
    m_device.stopUpdatingLocation();
}

void LinuxGeolocationSource::locationUpdate(const GeolocationFix& fix, double timestampMs)
{
    GeolocationEventInfo& sample = geolocationSample();
    sample.timestamp = timestampMs;
    sample.latitude = fix.latitude;
    sample.longitude = fix.longitude;
    // The platform's "invalid" answers where the stand-in knows nothing.
    sample.altitude = fix.altitude.value_or(0);
    sample.horizontalAccuracy = 5;
    sample.verticalAccuracy = fix.altitude ? 10 : -1;
    sample.speed = -1;
    setMuted(false, false);
}

void LinuxGeolocationSource::locationFailed(int code)
{
    // Code 1 is what the device sends on a denial. Another code leaves the muted state alone, but
    // the sample is reset either way.
    if (code == 1)
        setMuted(true, false);
    geolocationSample().reset();
}

void LinuxGeolocationSource::authorizationChanged(LocationAuthorization status)
{
    const int previous = m_storedStatus;
    m_storedStatus = int(status);
    // A first answer of Denied (0 to 2) leaves the state muted as before; forcing the dispatch
    // still lets the objects hear that an answer came.
    setMuted(!authorised(m_storedStatus), previous == 0 && m_storedStatus != 0);
}

void LinuxGeolocationSource::setMuted(bool muted, bool forced)
{
    if (count() == 0)
        return;
    if (!forced && muted == m_muted)
        return;
    m_muted = muted;
    // A listener may leave during the dispatch: walk by index on the live list.
    for (uint32_t i = 0; i < count(); ++i)
        objectAt(i)->dispatchStatus(muted);
}

} // namespace shell
