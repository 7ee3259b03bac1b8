/*
 * Owns the camera devices and builds their list from the chosen kind of source. scan fills the
 * list once, while rescan builds a new one and puts devices the caller already knows back into it.
 * suspendOthers and resumeOne pass capture from one device to another. The methods take the
 * manager's lock, and some call others that take it again, so that lock has to be re-entrant.
 */
#include "platform/capture/PlatformCameraManager.h"

#include "platform/capture/SyntheticCameraSource.h"
#include "platform/capture/V4l2CameraSource.h"

namespace platform {

namespace {

using Hold = std::lock_guard<TMutex>;

} // namespace

PlatformCameraManager::PlatformCameraManager(const base::Clock& clock, CameraSourceChoice choice)
    : m_clock(clock), m_choice(std::move(choice))
{
}

PlatformCameraManager::~PlatformCameraManager()
{
    Hold hold(*m_lock);
    // Nothing is resumed while the list goes.
    for (const std::unique_ptr<PlatformCamera>& device : m_devices) {
        // With every mark cleared, a resumeOne call made while a device is being destroyed finds
        // none to start.
        Hold one(*device->m_lock);
        device->m_suspended = false;
    }
    while (!m_devices.empty())
        m_devices.pop_back();
}

void PlatformCameraManager::scan()
{
    Hold hold(*m_lock);
    // A scan that found nothing leaves the count at 0, so the next call tries again; after a
    // successful one, only rescan looks for devices anew.
    if (m_count != 0)
        return;
    std::vector<std::unique_ptr<CameraSource>> sources;
    switch (m_choice.kind) {
    case CameraSourceKind::Bars:
        // Given names replace the default front and back pair entirely, and their position is
        // Unknown.
        if (!m_choice.barNames.empty()) {
            for (const std::string& name : m_choice.barNames)
                sources.push_back(std::make_unique<SyntheticCameraSource>(name, CameraPosition::Unknown, m_clock));
            break;
        }
        sources.push_back(std::make_unique<SyntheticCameraSource>("Front Camera", CameraPosition::Front, m_clock));
        sources.push_back(std::make_unique<SyntheticCameraSource>("Back Camera", CameraPosition::Back, m_clock));
        break;
    case CameraSourceKind::V4l2:
        // Cleared first so that an earlier attempt's error does not outlive a later success. A
        // device that fails to open simply adds nothing to the list.
        m_lastError.clear();
        if (auto device = V4l2CameraSource::open(m_choice.device, m_lastError))
            sources.push_back(std::move(device));
        break;
    case CameraSourceKind::None: break;
    }
    for (std::unique_ptr<CameraSource>& source : sources) {
        auto device = std::make_unique<PlatformCamera>(*this, std::move(source), std::to_string(m_count), m_clock);
        // The raw pointer is taken before the move, since init needs the device once the list owns
        // it.
        PlatformCamera* made = device.get();
        m_devices.push_back(std::move(device));
        made->camera().init(made);
        ++m_count;
    }
}

media::CoreCamera* PlatformCameraManager::findByName(const std::string& name)
{
    scan();
    Hold hold(*m_lock);
    for (const std::unique_ptr<PlatformCamera>& device : m_devices)
        if (device->camera().name() == name)
            return &device->camera();
    return nullptr;
}

std::vector<std::unique_ptr<PlatformCamera>> PlatformCameraManager::rescan()
{
    Hold hold(*m_lock);
    // The old devices stay alive in 'aside' during the scan, and the zero count is what lets scan
    // run again.
    std::vector<std::unique_ptr<PlatformCamera>> aside = std::move(m_devices);
    m_devices.clear();
    m_count = 0;
    scan();
    for (std::unique_ptr<PlatformCamera>& fresh : m_devices) {
        for (std::unique_ptr<PlatformCamera>& old : aside) {
            // Devices are matched by getName. Entries already taken are null, so two devices with
            // equal names pair with two different old ones; "-1" marks a vanished device, which is
            // never matched again.
            if (!old || old->camera().name() == "-1" || old->getName() != fresh->getName())
                continue;
            // The known object survives with the fresh one's camera name, so pointers to it stay
            // valid while its place may change: old "1" found first becomes "0". The fresh object
            // is destroyed by the assignment.
            old->camera().setName(fresh->camera().name());
            fresh = std::move(old);
            break;
        }
    }
    std::vector<std::unique_ptr<PlatformCamera>> vanished;
    for (std::unique_ptr<PlatformCamera>& old : aside)
        if (old)
            vanished.push_back(std::move(old));
    return vanished;
}

void PlatformCameraManager::setChoice(CameraSourceChoice choice)
{
    Hold hold(*m_lock);
    // The current list is untouched; the choice counts at the next scan that actually runs.
    m_choice = std::move(choice);
}

void PlatformCameraManager::keepVanished(std::unique_ptr<PlatformCamera> device)
{
    Hold hold(*m_lock);
    device->camera().setName("-1");
    // Appended without raising m_count, so count() leaves it out although device() can still reach
    // it by index.
    m_devices.push_back(std::move(device));
}

int32_t PlatformCameraManager::count() const
{
    Hold hold(*m_lock);
    return m_count;
}

PlatformCamera* PlatformCameraManager::device(int32_t index) const
{
    Hold hold(*m_lock);
    return index >= 0 && size_t(index) < m_devices.size() ? m_devices[size_t(index)].get() : nullptr;
}

std::string PlatformCameraManager::lastError() const
{
    Hold hold(*m_lock);
    return m_lastError;
}

void PlatformCameraManager::suspendOthers(PlatformCamera* starter)
{
    Hold hold(*m_lock);
    for (const std::unique_ptr<PlatformCamera>& device : m_devices)
        if (device.get() != starter)
            device->suspendForOther();
}

void PlatformCameraManager::resumeOne(PlatformCamera* stopper)
{
    Hold hold(*m_lock);
    for (const std::unique_ptr<PlatformCamera>& device : m_devices) {
        // Only the first suspended device in list order is restarted. If A stops while B and C are
        // suspended, B starts and C keeps its mark.
        if (device.get() == stopper || !device->suspended())
            continue;
        {
            // The device's lock covers just the mark and is released before startCapture is
            // called.
            Hold other(*device->m_lock);
            device->m_suspended = false;
        }
        device->startCapture();
        return;
    }
}

} // namespace platform
