#pragma once
// The process's camera devices, built on the first scan from the selected
// camera sources (CameraSources): each device gets a CoreCamera named by its
// index ("0", "1", ...). A rescan keeps the devices whose name is found
// again (they take the new index) and hands back the ones that vanished.

#include "media/capture/devices/CameraSources.h"
#include "media/capture/devices/PlatformCamera.h"
#include "platform/threads/TMutex.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace base { class Clock; }

namespace platform {

class PlatformCameraManager {
public:
    PlatformCameraManager(const base::Clock& clock, CameraSourceChoice choice);
    ~PlatformCameraManager();
    PlatformCameraManager(const PlatformCameraManager&) = delete;
    PlatformCameraManager& operator=(const PlatformCameraManager&) = delete;

    // Builds the list when it is empty.
    void scan();
    // After a scan: the camera core of that name, or null.
    media::CoreCamera* findByName(const std::string& name);
    // Scans again; the devices that vanished leave the list.
    std::vector<std::unique_ptr<PlatformCamera>> rescan();
    // The devices the next scan finds (a rescan after a device was plugged
    // in or pulled out).
    void setChoice(CameraSourceChoice choice);
    // Puts a vanished device back at the end, its camera named "-1".
    void keepVanished(std::unique_ptr<PlatformCamera> device);

    int32_t count() const;
    PlatformCamera* device(int32_t index) const;
    // Why the last scan found no device of a chosen V4L2 path (empty: none).
    std::string lastError() const;

    // The interface orientation the devices' row flags follow (1-4).
    void setInterfaceOrientation(int32_t orientation) { m_orientation.store(orientation); }
    int32_t interfaceOrientation() const { return m_orientation.load(); }

    // Starting 'starter' suspends every other capturing device; stopping it
    // resumes the first suspended one.
    void suspendOthers(PlatformCamera* starter);
    void resumeOne(PlatformCamera* stopper);

private:
    // The chosen sources' devices, each camera set up, named "0", "1", ...
    std::vector<std::unique_ptr<PlatformCamera>> makeDevices();

    const base::Clock& m_clock;
    CameraSourceChoice m_choice;
    // Held through a pointer: the lock's destructor may throw, this class's may not.
    std::unique_ptr<TMutex> m_lock = std::make_unique<TMutex>();
    std::vector<std::unique_ptr<PlatformCamera>> m_devices;
    int32_t m_count = 0;
    std::string m_lastError;
    std::atomic<int32_t> m_orientation { 1 };
};

} // namespace platform
