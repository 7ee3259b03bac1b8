#pragma once
// The shared sources of device sensor samples: one per sensor kind and
// process, kept by the platform services object (VirtualGlobals). Every
// script sensor object that listens registers with its kind's source; the
// source keeps the latest sample in one record overwritten in place and the
// smallest interval the registered objects asked for, which it hands to the
// platform. The platform side (what starts, paces and stops the device's
// updates, and writes the samples) overrides the empty hooks.

#include <cmath>
#include <cstdint>

namespace coreplayer {

class CorePlayer;
class CTGlobals;

// The latest sample of a source; every value is NaN until one arrives.
struct SensorEventInfo {
    virtual ~SensorEventInfo() = default;
    // Every value back to NaN (no sample).
    virtual void reset() = 0;
    virtual void copyFrom(const SensorEventInfo& other) = 0;
    double timestamp = NAN;   // ms; NaN: no sample yet
};

// Acceleration in g, as the script event carries it.
struct AccelerometerEventInfo final : SensorEventInfo {
    void reset() override;
    void copyFrom(const SensorEventInfo& other) override;
    double x = NAN;
    double y = NAN;
    double z = NAN;
};

struct GeolocationEventInfo final : SensorEventInfo {
    void reset() override;
    void copyFrom(const SensorEventInfo& other) override;
    double latitude = NAN;             // degrees
    double longitude = NAN;            // degrees
    double altitude = NAN;             // m
    double horizontalAccuracy = NAN;   // m
    double verticalAccuracy = NAN;     // m
    double speed = NAN;                // m/s
    double heading = NAN;              // degrees from true north
};

// What a source needs of a registered script object.
class SensorRegistrant {
public:
    virtual double requestedInterval() const = 0;
    // The player the object's code runs in (null once it has none).
    virtual CorePlayer* sensorPlayer() const = 0;
    // A "status" event with the object's code for the muted state.
    virtual void dispatchStatus(bool muted) = 0;
    // The source is being destroyed with the object still registered (the
    // process's services end before the object): the object forgets it.
    virtual void sourceGone() = 0;

protected:
    ~SensorRegistrant() = default;
};

class SensorEventSource {
public:
    // The interval of a source that no object asked for one: a day.
    static constexpr double kNoInterval = 86400000;

    explicit SensorEventSource(CTGlobals& globals) : m_globals(globals) { }
    virtual ~SensorEventSource();
    SensorEventSource(const SensorEventSource&) = delete;
    SensorEventSource& operator=(const SensorEventSource&) = delete;

    // Appends and recomputes the interval; the first object starts the source.
    virtual void addSensorObject(SensorRegistrant* object);
    virtual bool isMuted();
    virtual SensorEventInfo* sample() { return m_sample; }
    // Removes the first equal entry keeping the order; the last one stops the
    // source and hands it to the platform services object's releaseSource,
    // which may delete it: nothing of the source is used after that.
    virtual void removeSensorObject(SensorRegistrant* object);
    // The smallest requested interval of the registered objects (at most a
    // day), then applyInterval.
    virtual void recomputeInterval();
    virtual void storeSample(const SensorEventInfo& info) { m_sample->copyFrom(info); }

    // ---- The platform's hooks ----
    virtual void start() { }
    virtual void applyInterval() { }
    virtual bool isMutedBySource() { return false; }
    virtual bool isMutedByPlatform() = 0;
    virtual void stop() { }

    uint32_t count() const { return m_count; }
    SensorRegistrant* objectAt(uint32_t i) const { return m_items[i]; }
    double minimumInterval() const { return m_minimumInterval; }
    CTGlobals& globals() const { return m_globals; }

protected:
    // The subclass's sample record, owned by the source.
    void adoptSample(SensorEventInfo* sample) { m_sample = sample; }

private:
    void grow();

    CTGlobals& m_globals;
    SensorRegistrant** m_items = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    double m_minimumInterval = kNoInterval;
    SensorEventInfo* m_sample = nullptr;
};

class AccelerometerEventSource : public SensorEventSource {
public:
    explicit AccelerometerEventSource(CTGlobals& globals);
    // The administrator's "MuteAccelerometer" when set; else muted where the
    // platform has no accelerometer; else the source's or the platform's word.
    bool isMuted() override;
    bool isMutedByPlatform() override;
    AccelerometerEventInfo& accelerometerSample() { return *static_cast<AccelerometerEventInfo*>(sample()); }
};

class GeolocationEventSource : public SensorEventSource {
public:
    explicit GeolocationEventSource(CTGlobals& globals);
    bool isMutedByPlatform() override;
    GeolocationEventInfo& geolocationSample() { return *static_cast<GeolocationEventInfo*>(sample()); }
};

} // namespace coreplayer
