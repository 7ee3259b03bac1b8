#pragma once
// The Linux sensor sources over the stand-in device (StandInSensors.h),
// made by the process's platform services object through the factories
// the device installs.
//
// The accelerometer source turns each reading into the script's sign (the
// reading negated) and then by the interface orientation: the one the
// device had when the source was made, then each one it turns to; it is muted by the user default before the
// administrator's rule. The geolocation source keeps the permission state:
// a status event goes to every registered object when the muted state
// changes, and always after the first answer to the request.

#include "player/core/globals/SensorEventSource.h"
#include "shell/sensors/StandInSensors.h"

namespace shell {

class LinuxAccelerometerSource final : public coreplayer::AccelerometerEventSource {
public:
    LinuxAccelerometerSource(coreplayer::CTGlobals& globals, StandInSensors& device);
    ~LinuxAccelerometerSource() override;

    bool isMuted() override;
    void storeSample(const coreplayer::SensorEventInfo& info) override;
    void start() override;
    void applyInterval() override;
    void stop() override;

    // A reading of the device at 'timestampMs' (platform milliseconds).
    void deliverReading(const AccelerationReading& reading, double timestampMs);
    // The interface turned while attached: readings follow its orientation.
    void viewDidRotate() { m_orientation = m_device.orientation(); }

private:
    uint32_t intervalMs() const;

    StandInSensors& m_device;
    uint32_t m_orientation;
    bool m_attached = false;
};

class LinuxGeolocationSource final : public coreplayer::GeolocationEventSource {
public:
    LinuxGeolocationSource(coreplayer::CTGlobals& globals, StandInSensors& device);
    ~LinuxGeolocationSource() override;

    bool isMutedByPlatform() override;
    void start() override;
    void stop() override;

    // ---- The platform's callbacks ----
    void locationUpdate(const GeolocationFix& fix, double timestampMs);
    void locationFailed(int code);
    void authorizationChanged(LocationAuthorization status);

private:
    static bool authorised(int status) { return status == 3 || status == 4; }
    void setMuted(bool muted, bool forced);

    StandInSensors& m_device;
    bool m_platformObject = false;
    int m_storedStatus = 0;
    bool m_muted = true;
};

} // namespace shell
