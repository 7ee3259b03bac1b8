#pragma once
// What the static members of the Camera class ask of the platform. The
// main player's helper answers support from the device record: every
// device has a camera but the first pad ("iPad1,1"). No camera manager
// exists on this platform, so no device is ever found: getCamera and
// getNames answer null and a scan finds nothing. A worker's helper
// (NullCameraHelper) supports no camera.

#include <string>

namespace qorex {
class ArrayObject;
class OxmObject;
class String;
}

namespace coreplayer {

class CameraHelper {
public:
    // The device identifier of the only supported device without a camera.
    static constexpr const char* kDeviceWithoutCamera = "iPad1,1";

    // 'machine': the device record's hardware identifier.
    explicit CameraHelper(std::string machine) : m_machine(std::move(machine)) { }
    virtual ~CameraHelper() = default;
    CameraHelper(const CameraHelper&) = delete;
    CameraHelper& operator=(const CameraHelper&) = delete;

    virtual bool isSupported() const { return m_machine != kDeviceWithoutCamera; }
    // The Camera of the device of that name (null: the default one); null
    // when there is none.
    virtual qorex::OxmObject* getCamera(qorex::String* name)
    {
        (void)name;
        return nullptr;
    }
    // The devices' names; null when there is no list.
    virtual qorex::ArrayObject* getNames() { return nullptr; }
    // Asks the device managers to look for devices again.
    void scanHardware() { }

private:
    std::string m_machine;
};

class NullCameraHelper final : public CameraHelper {
public:
    NullCameraHelper() : CameraHelper(std::string()) { }

    bool isSupported() const override { return false; }
};

} // namespace coreplayer
