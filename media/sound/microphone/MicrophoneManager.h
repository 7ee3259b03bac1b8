#pragma once
// The process's microphones: the platform's device count, default index
// and names (platform::MicrophoneDevices), and the list of CoreMicrophone
// objects, one per device, made on first use and kept until the manager
// goes (or a re-enumeration finds the device gone and nothing uses it).
// A member of the process globals. The device-list lock is held only while
// finding, making or re-enumerating devices.

#include "platform/audioqueue/PlatformMicrophone.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace base { class Clock; }

namespace media {

class CoreMicrophone;

class MicrophoneManager {
public:
    struct Host {
        // The packet clock (null: the system's monotonic clock).
        const base::Clock* clock = nullptr;
        // Whether sound is being played: the process output is open or a
        // stream player last received sound (echo suppression halves the
        // input then). Called on capture threads.
        std::function<bool()> soundPlaying;
    };

    explicit MicrophoneManager(Host host);
    virtual ~MicrophoneManager();
    MicrophoneManager(const MicrophoneManager&) = delete;
    MicrophoneManager& operator=(const MicrophoneManager&) = delete;

    virtual int32_t count() const { return platform::MicrophoneDevices::count(); }
    virtual int32_t defaultIndex() const { return platform::MicrophoneDevices::defaultIndex(); }
    virtual std::string nameUtf8(int32_t index) const { return platform::MicrophoneDevices::name(index); }
    // A new, closed input of the selected platform source.
    virtual std::unique_ptr<platform::PlatformMicrophone> createInput(platform::PlatformMicrophone::StopRequested stop);

    // The device at 'index', made (with the player's gain and echo
    // settings) and put first in the list when missing; null outside
    // 0..count-1.
    CoreMicrophone* microphone(int32_t index, double gain, bool echoSuppression);
    // Enumerates again: a fresh device whose name matches a known one
    // keeps the known object (with the fresh index); known objects left
    // over get index -1 and stay at the end while an instance uses them,
    // the others are destroyed.
    void refreshDevices(double gain, bool echoSuppression);
    // The list, in order.
    std::vector<CoreMicrophone*> devices() const;
    bool enumerated() const;

    const base::Clock& clock() const;
    bool soundPlaying() const { return m_host.soundPlaying && m_host.soundPlaying(); }

private:
    Host m_host;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<CoreMicrophone>> m_devices;
    bool m_enumerated = false;
};

} // namespace media
