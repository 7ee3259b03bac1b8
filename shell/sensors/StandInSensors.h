#pragma once
// The stand-in device behind Accelerometer and Geolocation on Linux, where
// there is no motion or location service: one per process, made by the
// shell, which installs its two sources with the process's platform
// services object. Samples and platform callbacks are produced on the main
// thread, in advanceTo, which the shell calls between player ticks with
// its clock's reading; each callback runs inside the entry guard of the
// player of the source's first registered object.
//
// The accelerometer is sampled at the source's interval from a TiltState
// (arrow keys, "tilt" and "accel" lines, the shake key). The position comes
// from the command line (--geo), and the user's answer to the one
// permission request from --geo-auth: it arrives at the first advance after
// the request, as the platform's authorisation callback does.
//
// Samples carry the device's own time stamps, milliseconds since it
// started, as a platform's do: the device has been up for a while when the
// player starts, so no sample is stamped 0, which a sensor object would
// take for one it had already delivered.

#include "shell/sensors/TiltState.h"

#include <cstdint>
#include <optional>

namespace shell {

class LinuxAccelerometerSource;
class LinuxGeolocationSource;

// The platform's authorisation statuses.
enum class LocationAuthorization : int { NotDetermined = 0, Restricted = 1, Denied = 2, Always = 3, WhenInUse = 4 };

struct GeolocationFix {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitude;
};

class StandInSensors {
public:
    // The device's uptime at the player clock's zero.
    static constexpr double kUptimeAtStartMs = 1000;

    // Installs the device and its source factories for the process.
    StandInSensors();
    // Detaches the live sources and uninstalls the factories.
    ~StandInSensors();
    StandInSensors(const StandInSensors&) = delete;
    StandInSensors& operator=(const StandInSensors&) = delete;

    // The installed device (null when none).
    static StandInSensors* installed();

    // ---- Configuration ----
    // The user default that mutes the accelerometer.
    void setAccelerometerMutedByUser(bool muted) { m_accelerometerMutedByUser = muted; }
    bool accelerometerMutedByUser() const { return m_accelerometerMutedByUser; }
    // The interface orientation the readings are turned by: 1 default,
    // 2 upside down, 3 rotated right, 4 rotated left.
    void setOrientation(uint32_t code) { m_orientation = code; }
    uint32_t orientation() const { return m_orientation; }
    // The interface has turned to 'code' (0 for an orientation of none of
    // the four): sources made later start with it, and the attached
    // accelerometer source turns its readings by it from now on.
    void interfaceDidRotate(uint32_t code);
    // A new position; updating sources get it at the next advance.
    void setPosition(const GeolocationFix& fix);
    // The user's answer to the permission request (NotDetermined: none).
    void setAuthorizationAnswer(LocationAuthorization answer) { m_answer = answer; }
    // The user changes the permission later: the callback comes at the next advance.
    void changeAuthorization(LocationAuthorization status);
    LocationAuthorization authorization() const { return m_authorization; }
    TiltState& tilt() { return m_tilt; }

    // Produces the samples due up to 'nowMs' (at most one a source interval)
    // and the pending location callbacks.
    void advanceTo(double nowMs);

    // ---- The sources' side ----
    void attachAccelerometer(LinuxAccelerometerSource* source, uint32_t intervalMs);
    void detachAccelerometer(LinuxAccelerometerSource* source);
    void setAccelerometerInterval(uint32_t intervalMs) { m_sampleInterval = intervalMs == 0 ? 1 : intervalMs; }
    void attachGeolocation(LinuxGeolocationSource* source) { m_geolocation = source; }
    void detachGeolocation(LinuxGeolocationSource* source);
    // The platform object's permission request: the answer comes at the next advance.
    void requestAuthorization();
    void startUpdatingLocation();
    void stopUpdatingLocation() { m_updating = false; }

private:
    void sampleAccelerometer(double nowMs);
    void serveGeolocation(double nowMs);

    TiltState m_tilt;
    bool m_accelerometerMutedByUser = false;
    uint32_t m_orientation = 1;
    LinuxAccelerometerSource* m_accelerometer = nullptr;
    uint32_t m_sampleInterval = 100;
    std::optional<double> m_nextSampleMs;   // unset: the first advance samples

    LinuxGeolocationSource* m_geolocation = nullptr;
    std::optional<GeolocationFix> m_position;
    LocationAuthorization m_answer = LocationAuthorization::NotDetermined;
    LocationAuthorization m_authorization = LocationAuthorization::NotDetermined;
    std::optional<LocationAuthorization> m_pendingAuthorization;
    bool m_updating = false;
    bool m_positionPending = false;
    bool m_failurePending = false;
};

} // namespace shell
