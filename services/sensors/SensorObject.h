#pragma once
// The native halves of zolvo.sensors' Accelerometer and Geolocation. An
// object registers with its kind's shared source (player/core/sensors)
// while it has any listener, and runs its own repeating timer while it has
// an "update" listener; each firing dispatches the source's latest sample
// when it is newer than the last one dispatched, with its time stamp moved
// to script time (the first sample is stamped getTimer, later ones keep the
// platform's spacing).

#include "player/core/globals/SensorEventSource.h"
#include "player/events/dispatcher/EventDispatcherObject.h"

#include <memory>

namespace coreplayer {

class PlayerOxmCore;
struct SensorTimerLink;

class SensorObject : public EventDispatcherObject, public SensorRegistrant {
public:
    using EventDispatcherObject::EventDispatcherObject;
    // Stops the timer and leaves the source.
    ~SensorObject() override;

    // After the dispatcher base: SecurityError 3205 outside the application
    // and runtime sandboxes.
    void construct();

    // ---- Natives ----
    // ArgumentError 1508 ("interval") below 0; else the interval truncated
    // (NaN: 0) and raised to the platform's minimum.
    void setRequestedUpdateInterval(double interval);
    // The source's muted state (the shared one when not registered); true without a source.
    bool get_muted();

    // ---- The timer's side ----
    void deliver();

    // ---- SensorRegistrant ----
    double requestedInterval() const override { return m_requestedInterval; }
    CorePlayer* sensorPlayer() const override;
    void dispatchStatus(bool muted) override;
    void sourceGone() override { m_source = nullptr; }

    // The platform's smallest interval, in ms.
    static constexpr double kMinimumIntervalMs = 15;

protected:
    void listenerAdded(qorex::String* type) override;
    void listenerRemoved(qorex::String* type) override;
    // The process's shared source of the object's kind (made on first use); may be null.
    virtual SensorEventSource* eventSource() = 0;
    virtual void dispatchSample(const SensorEventInfo& sample, double timestamp) = 0;
    virtual const char* statusCode(bool muted) const = 0;

private:
    void startTimer();
    void stopTimer();
    bool isStatusType(qorex::String* type) const;
    void leaveSource();

    SensorEventSource* m_source = nullptr;
    std::shared_ptr<SensorTimerLink> m_timer;   // null while no timer runs
    double m_scriptTimeBase = 0;
    double m_requestedInterval = 100;
    double m_platformTimeBase = 0;
    double m_lastDelivered = 0;
    uint32_t m_statusListeners = 0;
    uint32_t m_updateListeners = 0;
    bool m_firstSample = true;
};

class AccelerometerObject final : public SensorObject {
public:
    using SensorObject::SensorObject;

protected:
    SensorEventSource* eventSource() override;
    void dispatchSample(const SensorEventInfo& sample, double timestamp) override;
    const char* statusCode(bool muted) const override { return muted ? "Accelerometer.Muted" : "Accelerometer.Unmuted"; }
};

class GeolocationObject final : public SensorObject {
public:
    using SensorObject::SensorObject;

protected:
    SensorEventSource* eventSource() override;
    void dispatchSample(const SensorEventInfo& sample, double timestamp) override;
    const char* statusCode(bool muted) const override { return muted ? "Geolocation.Muted" : "Geolocation.Unmuted"; }
};

// The interval stored for a requested one of 0 or more: truncated to an
// unsigned 32-bit value (NaN: 0), then raised to the platform's minimum.
double storedSensorInterval(double requested);

// Whether the platform has the sensor (the process's services object says).
bool accelerometerSupported(PlayerOxmCore* core);
bool geolocationSupported(PlayerOxmCore* core);

} // namespace coreplayer

namespace qorex {
using coreplayer::AccelerometerObject;
using coreplayer::GeolocationObject;
} // namespace qorex
