/*
 * Builds the device list from the selected sources and arbitrates which device captures. scan and
 * rescan both get complete devices from makeDevices and touch the shared list only under the
 * manager's lock, building and renaming outside it. In the list the devices found come first and
 * the ones given to keepVanished follow; the count covers only the former. A starting device calls
 * suspendOthers, and resumeOne later hands the capture to a suspended one.
 */
#include "media/capture/devices/PlatformCameraManager.h"

#include "media/capture/devices/SyntheticCameraSource.h"
#include "media/capture/devices/V4l2CameraSource.h"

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
    std::vector<std::unique_ptr<PlatformCamera>> devices;
    {
        Hold hold(*m_lock);
        devices = std::move(m_devices);
        m_devices.clear();
    }
    // Out of the list, nothing is resumed while they go; each goes without
    // the list's lock, which a device that stops capturing takes.
    for (const std::unique_ptr<PlatformCamera>& device : devices) {
        Hold one(*device->m_lock);
        device->m_suspended = false;
    }
    // Destroys from the back, one device at a time, with neither the list's lock nor a device's
    // lock held.
    while (!devices.empty())
        devices.pop_back();
}

// Made and set up outside the list's lock: a camera's set-up takes its core's
// and its device's locks, and starting a capture holds those while it takes
// the list's (to suspend the other devices).
std::vector<std::unique_ptr<PlatformCamera>> PlatformCameraManager::makeDevices()
{
    CameraSourceChoice choice;
    {
        // Works on a copy, so setChoice may replace the choice while sources are still being
        // opened.
        Hold hold(*m_lock);
        choice = m_choice;
    }
    std::vector<std::unique_ptr<CameraSource>> sources;
    std::string error;
    switch (choice.kind) {
    case CameraSourceKind::Bars:
        if (!choice.barNames.empty()) {
            for (const std::string& name : choice.barNames)
                sources.push_back(std::make_unique<SyntheticCameraSource>(name, CameraPosition::Unknown, m_clock));
            break;
        }
        sources.push_back(std::make_unique<SyntheticCameraSource>("Front Camera", CameraPosition::Front, m_clock));
        sources.push_back(std::make_unique<SyntheticCameraSource>("Back Camera", CameraPosition::Back, m_clock));
        break;
    case CameraSourceKind::V4l2:
        if (auto device = V4l2CameraSource::open(choice.device, error))
            sources.push_back(std::move(device));
        break;
    case CameraSourceKind::None: break;
    }
    // A successful open leaves the text empty and so clears an earlier failure. The other kinds
    // leave the last V4L2 result standing.
    if (choice.kind == CameraSourceKind::V4l2) {
        Hold hold(*m_lock);
        m_lastError = error;
    }
    std::vector<std::unique_ptr<PlatformCamera>> devices;
    for (std::unique_ptr<CameraSource>& source : sources) {
        // The size is read before the push, so the first camera is named "0" and the second "1".
        devices.push_back(std::make_unique<PlatformCamera>(*this, std::move(source), std::to_string(devices.size()), m_clock));
        // The core is given the address of the heap object, which stays the same when the owning
        // pointer moves from list to list.
        devices.back()->camera().init(devices.back().get());
    }
    return devices;
}

void PlatformCameraManager::scan()
{
    {
        Hold hold(*m_lock);
        if (m_count != 0)
            return;
    }
    // Declared before the hold: a list another scan made first goes after
    // the lock is released.
    std::vector<std::unique_ptr<PlatformCamera>> made = makeDevices();
    // Checked again because another thread may have filled the list while this one was building
    // without the lock.
    Hold hold(*m_lock);
    if (m_count != 0)
        return;
    for (std::unique_ptr<PlatformCamera>& device : made)
        m_devices.push_back(std::move(device));
    // Stays 0 when nothing was found, so the next scan looks again.
    m_count = int32_t(m_devices.size());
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

// An old device that is found again keeps its object, and with it its state and the pointers
// others hold; only its camera's name changes. With A as "0" and B as "1", a rescan that finds
// only B renames the old B to "0" and returns A.
std::vector<std::unique_ptr<PlatformCamera>> PlatformCameraManager::rescan()
{
    std::vector<std::unique_ptr<PlatformCamera>> made = makeDevices();
    std::vector<std::unique_ptr<PlatformCamera>> aside;
    {
        Hold hold(*m_lock);
        aside = std::move(m_devices);
        m_devices.clear();
        m_count = 0;
    }
    // Matched and renamed without the list's lock (a rename takes the
    // camera's); the new devices an old one stands in for go at the end.
    std::vector<std::unique_ptr<PlatformCamera>> replaced;
    for (std::unique_ptr<PlatformCamera>& fresh : made) {
        for (std::unique_ptr<PlatformCamera>& old : aside) {
            // Entries already taken are null, so two devices of the same name pair up one to one.
            // Devices kept as "-1" are never matched, even if their name turns up again; they go
            // out with the vanished ones.
            if (!old || old->camera().name() == "-1" || old->getName() != fresh->getName())
                continue;
            old->camera().setName(fresh->camera().name());
            // The order matters: the new device is moved out first, because the next line
            // overwrites its slot with the old one.
            replaced.push_back(std::move(fresh));
            fresh = std::move(old);
            break;
        }
    }
    std::vector<std::unique_ptr<PlatformCamera>> vanished;
    for (std::unique_ptr<PlatformCamera>& old : aside)
        if (old)
            vanished.push_back(std::move(old));
    Hold hold(*m_lock);
    for (std::unique_ptr<PlatformCamera>& device : made)
        m_devices.push_back(std::move(device));
    // The moved-from slots still count, so this is the number of devices found.
    m_count = int32_t(made.size());
    return vanished;
}

void PlatformCameraManager::setChoice(CameraSourceChoice choice)
{
    Hold hold(*m_lock);
    m_choice = std::move(choice);
}

void PlatformCameraManager::keepVanished(std::unique_ptr<PlatformCamera> device)
{
    // Renamed before it joins the list, so findByName cannot meet it under its old index, which a
    // current device may now have. The count is left alone.
    device->camera().setName("-1");
    Hold hold(*m_lock);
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
    // Bounded by the list and not by the count, so kept devices can be reached: with two found and
    // one kept, count() is 2 and index 2 gives the kept one. The pointer is borrowed; the list
    // goes on owning the device.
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

// Resumes at most one device, the first suspended one in list order that is not the stopper. Does
// nothing when none is suspended.
void PlatformCameraManager::resumeOne(PlatformCamera* stopper)
{
    Hold hold(*m_lock);
    for (const std::unique_ptr<PlatformCamera>& device : m_devices) {
        if (device.get() == stopper || !device->suspended())
            continue;
        {
            // The flag is cleared under the device's own lock, which is released again before
            // startCapture is called.
            Hold other(*device->m_lock);
            device->m_suspended = false;
        }
        device->startCapture();
        return;
    }
}

} // namespace platform
