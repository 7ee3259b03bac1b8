#pragma once
// The per-process platform services object the globals hold: it caches the
// device sensor sources (made by the platform's factory hooks, or a
// platform-neutral source where the generic flag of the kind is set) and
// answers the screen DPI from the globals' settings. The default object
// answers every platform question with "no".

#include <cstdint>

namespace coreplayer {

class CTGlobals;

class SensorEventSource;

class VirtualGlobals {
public:
    explicit VirtualGlobals(CTGlobals& globals) : m_globals(globals) { }
    // Deletes both cached sources.
    virtual ~VirtualGlobals();
    VirtualGlobals(const VirtualGlobals&) = delete;
    VirtualGlobals& operator=(const VirtualGlobals&) = delete;

    // Keys of oem.cfg that no reader knows; ignored.
    virtual void parseOemKey(int position, const char* text, int length) { }
    virtual bool isAccelerometerSupported() const { return m_genericAccelerometer; }
    virtual bool isGeolocationSupported() const { return m_genericGeolocation; }
    virtual bool isTouchAvailable() const { return m_touchAvailable; }
    // Clears whichever cache holds the source and deletes it.
    virtual void releaseSource(SensorEventSource* source);
    virtual int32_t getScreenDPI() const;
    virtual void setScreenDPI(int32_t dpi);
    virtual bool platformQuery() const { return false; }
    // The factory hooks: none by default.
    virtual SensorEventSource* createAccelerometerSource() { return nullptr; }
    virtual SensorEventSource* createGeolocationSource() { return nullptr; }

    // The cached source, else the factory's, else (with the generic flag)
    // 'makeGeneric's; null when none results. The object keeps and owns it.
    SensorEventSource* accelerometerSource(SensorEventSource* (*makeGeneric)(CTGlobals&) = nullptr);
    SensorEventSource* geolocationSource(SensorEventSource* (*makeGeneric)(CTGlobals&) = nullptr);

    CTGlobals& globals() const { return m_globals; }

protected:
    SensorEventSource*& cachedAccelerometer() { return m_accelerometer; }
    SensorEventSource*& cachedGeolocation() { return m_geolocation; }

private:
    CTGlobals& m_globals;
    SensorEventSource* m_accelerometer = nullptr;
    SensorEventSource* m_geolocation = nullptr;
    bool m_genericAccelerometer = false;
    bool m_genericGeolocation = false;
    bool m_touchAvailable = false;
};

} // namespace coreplayer
