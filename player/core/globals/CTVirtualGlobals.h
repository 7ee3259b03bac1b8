#pragma once
// The Linux platform services object: the phone's answers (accelerometer
// and geolocation supported, touch available). Its sensor sources come
// from the stand-in sources when they are installed
// (setSensorSourceFactories); until then none is made. An accelerometer
// source is deleted when its last listener leaves; a geolocation source
// stays for the life of the process.

#include "player/core/globals/VirtualGlobals.h"

namespace coreplayer {

class CTVirtualGlobals final : public VirtualGlobals {
public:
    using SourceFactory = SensorEventSource* (*)(CTGlobals& globals);

    explicit CTVirtualGlobals(CTGlobals& globals) : VirtualGlobals(globals) { }

    // Process-wide: the factories later platform objects use.
    static void setSensorSourceFactories(SourceFactory accelerometer, SourceFactory geolocation);

    bool isAccelerometerSupported() const override { return true; }
    bool isGeolocationSupported() const override { return true; }
    bool isTouchAvailable() const override { return true; }
    SensorEventSource* createAccelerometerSource() override;
    SensorEventSource* createGeolocationSource() override;
    void releaseSource(SensorEventSource* source) override;
};

} // namespace coreplayer
