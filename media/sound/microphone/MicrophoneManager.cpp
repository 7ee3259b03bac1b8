#include "media/sound/microphone/MicrophoneManager.h"

#include "base/Clock.h"
#include "media/sound/microphone/CoreMicrophone.h"

#include <algorithm>

namespace media {

MicrophoneManager::MicrophoneManager(Host host) : m_host(std::move(host)) { }

MicrophoneManager::~MicrophoneManager()
{
    std::vector<std::unique_ptr<CoreMicrophone>> devices;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        devices.swap(m_devices);
    }
    // Each stops its capture thread as it goes.
    devices.clear();
}

std::unique_ptr<platform::PlatformMicrophone> MicrophoneManager::createInput(platform::PlatformMicrophone::StopRequested stop)
{
    return platform::MicrophoneSources::create(std::move(stop), clock());
}

const base::Clock& MicrophoneManager::clock() const
{
    return m_host.clock ? *m_host.clock : base::Clock::system();
}

CoreMicrophone* MicrophoneManager::microphone(int32_t index, double gain, bool echoSuppression)
{
    if (index < 0 || index >= count())
        return nullptr;
    std::lock_guard<std::mutex> hold(m_lock);
    for (const std::unique_ptr<CoreMicrophone>& device : m_devices)
        if (device->index() == index)
            return device.get();
    m_devices.insert(m_devices.begin(), std::make_unique<CoreMicrophone>(*this, index, gain, echoSuppression));
    return m_devices.front().get();
}

void MicrophoneManager::refreshDevices(double gain, bool echoSuppression)
{
    std::vector<std::unique_ptr<CoreMicrophone>> gone;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_enumerated = true;
        std::vector<std::unique_ptr<CoreMicrophone>> old;
        old.swap(m_devices);
        const int32_t n = count();
        for (int32_t i = 0; i < n; ++i) {
            auto fresh = std::make_unique<CoreMicrophone>(*this, i, gain, echoSuppression);
            auto known = std::find_if(old.begin(), old.end(), [&](const std::unique_ptr<CoreMicrophone>& o) {
                return o && o->index() != -1 && o->name() == fresh->name();
            });
            if (known != old.end()) {
                (*known)->setIndex(i);
                m_devices.push_back(std::move(*known));
                old.erase(known);
            } else {
                m_devices.push_back(std::move(fresh));
            }
        }
        for (std::unique_ptr<CoreMicrophone>& left : old) {
            if (left->hasConsumers()) {
                left->setIndex(-1);
                m_devices.push_back(std::move(left));
            } else {
                gone.push_back(std::move(left));
            }
        }
    }
    // Destroyed outside the list lock: each waits for its capture thread.
    gone.clear();
}

std::vector<CoreMicrophone*> MicrophoneManager::devices() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<CoreMicrophone*> list;
    for (const std::unique_ptr<CoreMicrophone>& device : m_devices)
        list.push_back(device.get());
    return list;
}

bool MicrophoneManager::enumerated() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_enumerated;
}

} // namespace media
