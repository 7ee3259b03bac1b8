#pragma once
// What the static members of the Camera class ask of the platform. The
// main player's helper answers support from the device record: every
// device has a camera but the first pad ("iPad1,1"), and finds the devices
// in the process's camera manager (deviceNames, scanHardware). The script
// objects of the devices come with the Camera class, which makes them only
// where its helper reaches the devices (reachesDevices); the helper's own
// getCamera and getNames answer null. A worker's helper (NullCameraHelper)
// supports no camera and reaches no device, so a worker's Camera class
// finds no camera and lists no names.

#include <memory>
#include <string>
#include <vector>

namespace platform { class PlatformCameraManager; }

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
    // 'devices': the process's camera manager (null: no device is found).
    explicit CameraHelper(std::string machine, platform::PlatformCameraManager* devices = nullptr)
        : m_machine(std::move(machine)), m_devices(devices)
    {
    }
    virtual ~CameraHelper() = default;
    CameraHelper(const CameraHelper&) = delete;
    CameraHelper& operator=(const CameraHelper&) = delete;

    virtual bool isSupported() const { return m_machine != kDeviceWithoutCamera; }
    // Whether the Camera class may look for devices through this helper.
    virtual bool reachesDevices() const { return true; }
    // The Camera of the device of that name (null: the default one); null
    // when there is none.
    virtual qorex::OxmObject* getCamera(qorex::String* name)
    {
        (void)name;
        return nullptr;
    }
    // The devices' names; null when there is no list.
    virtual qorex::ArrayObject* getNames() { return nullptr; }
    // The devices' names in list order (a scan first).
    std::vector<std::string> deviceNames() const;
    // Asks the device manager to look for devices again; devices that
    // vanished stay listed under the name "-1", as their instances may
    // still hold their cores.
    void scanHardware();

private:
    std::string m_machine;
    platform::PlatformCameraManager* m_devices;
};

class NullCameraHelper final : public CameraHelper {
public:
    NullCameraHelper() : CameraHelper(std::string()) { }

    bool isSupported() const override { return false; }
    bool reachesDevices() const override { return false; }
};

} // namespace coreplayer
