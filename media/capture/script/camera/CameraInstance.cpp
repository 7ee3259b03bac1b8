/*
 * Carries frames from a platform camera to the video nodes and streams attached to it, and keeps
 * one player's camera instances. The manager finds or makes an instance and its pollAll drives
 * poll on each. A poll starts or ends the capture by demand, copies a newer frame into the back
 * buffer and flips it to the front, then feeds streams, measures motion and draws displays from
 * it. The buffers are used under the camera's lock, and the videoFrame event goes out once that is
 * released. Script's Camera object is held weakly, so an instance can go on without one.
 */
#include "media/capture/script/camera/CameraInstance.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "gc/rooted/RootedPointerArray.h"
#include "media/capture/CoreCamera.h"
#include "legacy/objects/NativeCalls.h"
#include "media/capture/devices/CameraFrame.h"
#include "media/capture/devices/PlatformCamera.h"
#include "media/capture/devices/PlatformCameraManager.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/SettingsManager.h"
#include "player/core/clock/PlayerClock.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/player/CorePlayer.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "media/capture/script/camera/LegacyCameraClass.h"
#include "media/capture/script/camera/NodeVideoTarget.h"
#include "player/video/decoder/VideoDecoderBase.h"
#include "platform/threads/TMutex.h"
#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace coreplayer {

namespace {

// The setting naming the default camera.
constexpr const char* kDefaultCameraSetting = "defaultcamera";
// Device names are tried by index up to this one.
constexpr int32_t kMaxDeviceIndex = 9999;

using CameraLockHold = std::lock_guard<platform::TMutex>;

qorex::String* constantText(PlayerOxmCore& core, const char* literal)
{
    return qorex::CoreStrings::of(&core).internConstantString(literal);
}

// Only 'text' is folded to lower case, so 'part' has to be given in lower case.
bool containsAscii(std::string text, const char* part)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text.find(part) != std::string::npos;
}

SObject* nodeAt(const KKgc::RootedPointerArray& array, uint32_t index)
{
    return reinterpret_cast<SObject*>(array.items()[index]);
}

} // namespace

// The percentage of blocks that stayed the same: 100 means no change, 0 that every block changed.
// Missing frames or an empty size count as no change. Both frames must have the same size and rows
// without padding.
int32_t frameChangeFigure(const uint8_t* previous, const uint8_t* current, int32_t w, int32_t h, int32_t bytesPerPixel)
{
    if (!previous || !current || w <= 0 || h <= 0)
        return 100;
    const int32_t side = CameraInstance::kBlockSide;
    // Rounded up, so a partial block at the right or bottom edge counts as a whole one; yEnd and
    // x1 below keep its scan inside the frame.
    const int32_t across = (w + side - 1) / side;
    const int32_t down = (h + side - 1) / side;
    int64_t changed = 0;
    const size_t rowBytes = size_t(w) * size_t(bytesPerPixel);
    for (int32_t by = 0; by < down; ++by) {
        for (int32_t bx = 0; bx < across; ++bx) {
            bool differs = false;
            const int32_t yEnd = std::min(h, (by + 1) * side);
            const size_t x0 = size_t(bx) * side * bytesPerPixel;
            const size_t x1 = std::min(rowBytes, size_t(bx + 1) * side * bytesPerPixel);
            for (int32_t y = by * side; y < yEnd && !differs; ++y) {
                const uint8_t* a = previous + size_t(y) * rowBytes;
                const uint8_t* b = current + size_t(y) * rowBytes;
                for (size_t x = x0; x < x1; ++x) {
                    // One byte beyond the threshold marks the whole block, and the rest of it is
                    // not scanned.
                    if (std::abs(int(a[x]) - int(b[x])) > CameraInstance::kChangeThreshold) {
                        differs = true;
                        break;
                    }
                }
            }
            changed += differs;
        }
    }
    const int64_t blocks = int64_t(across) * down;
    // With 300 blocks of which 45 changed, 4500 / 300 is 15 and the figure is 85. The division
    // drops fractions, so one changed block of 300 still gives 100.
    return int32_t(100 - changed * 100 / blocks);
}

// Maps the changed share to a level from 0 to 100 that is full once 60 percent changed. A figure
// of 85 gives t = 1500 and level 25; a figure of 40 gives t = 6000 and level 100. The lower clamp
// covers figures above 100.
int32_t activityLevelOf(int32_t changeFigure)
{
    const int32_t t = (100 - changeFigure) * 100;
    const int32_t level = t <= 6059 ? t / 60 : 100;
    return std::max(0, level);
}

// ---- CameraInstance ----

CameraInstance::CameraInstance(CorePlayer& player, platform::PlatformCamera& device, bool isDefault,
                               SecurityDomain* domain)
    : m_player(player)
    , m_device(&device)
    , m_isDefault(isDefault)
    , m_domain(domain)
    , m_scriptCamera(std::make_unique<KKgc::RootedPointerArray>(player.gc()))
    , m_displays(std::make_unique<KKgc::RootedPointerArray>(player.gc()))
{
    // Makes slot 0, which setScriptCamera and scriptCamera index without checking the count.
    m_scriptCamera->push(0);
    m_legacyObject = player.legacyHeap().makeObject();
    m_displayDecoder = new VideoDecoderBase(player, device.camera().displayCodec());
}

// No event goes to script code from here: the camera only loses a user.
CameraInstance::~CameraInstance()
{
    // The legacy object may outlive this instance, so its native pointer is cleared first.
    if (m_legacyObject)
        m_legacyObject->setNative(LegacyObject::kPlainKind, nullptr);
    // endUse is not called here, because its updateActivity could reach a listener.
    if (m_started)
        camera().addUsers(-1);
    m_started = false;
    for (CameraVideoStream* stream : m_streams)
        stream->clearCameraLink();
    m_streams.clear();
    m_watchedNode = nullptr;
    m_displays->truncate(0);
    releaseDecoder();
}

void CameraInstance::releaseDecoder()
{
    if (m_displayDecoder)
        m_displayDecoder->release();
    m_displayDecoder = nullptr;
}

media::CoreCamera& CameraInstance::camera() const { return m_device->camera(); }

void CameraInstance::setScriptCamera(EventDispatcherObject* camera)
{
    // The rooted slot keeps the weak reference alive, not the Camera object itself. Once that
    // object is collected, scriptCamera gives null.
    KKgc::GC* gc = m_player.gc();
    (*m_scriptCamera)[0] = reinterpret_cast<uintptr_t>(camera ? gc->getWeakRef(camera) : nullptr);
}

EventDispatcherObject* CameraInstance::scriptCamera() const
{
    auto* ref = reinterpret_cast<KKgc::GCWeakRef*>(m_scriptCamera->items()[0]);
    return ref ? ref->get<EventDispatcherObject>() : nullptr;
}

double CameraInstance::currentFps() const { return media::scriptFramesPerSecond(m_deliveryStats.framesPerSecond()); }

const uint8_t* CameraInstance::frontBuffer() const
{
    const media::CoreCamera& core = camera();
    return core.buffer(core.frontIndex());
}

void CameraInstance::addStream(CameraVideoStream* stream)
{
    // Null and repeated streams are ignored, so a stream is offered a frame once per poll.
    if (stream && std::find(m_streams.begin(), m_streams.end(), stream) == m_streams.end())
        m_streams.push_back(stream);
}

void CameraInstance::removeStream(CameraVideoStream* stream)
{
    auto it = std::find(m_streams.begin(), m_streams.end(), stream);
    if (it == m_streams.end())
        return;
    stream->clearCameraLink();
    m_streams.erase(it);
    // If that was the last user, this poll ends the capture now instead of at the next pollAll.
    poll();
}

bool CameraInstance::hasDisplay(const SObject* node) const
{
    for (uint32_t i = 0; i < m_displays->count(); ++i)
        if (nodeAt(*m_displays, i) == node)
            return true;
    return false;
}

size_t CameraInstance::displayCount() const { return m_displays->count(); }

void CameraInstance::setFrameObserver(std::unique_ptr<CameraFrameObserver> observer)
{
    m_observer = std::move(observer);
}

void CameraInstance::attachDisplay(SObject* node)
{
    if (!node || hasDisplay(node))
        return;
    m_displays->push(reinterpret_cast<uintptr_t>(node));
}

void CameraInstance::detachDisplay(SObject* node)
{
    uint32_t n = m_displays->count();
    for (uint32_t i = 0; i < n; ++i) {
        if (nodeAt(*m_displays, i) != node)
            continue;
        uintptr_t* items = m_displays->items();
        // Closes the gap and keeps the order of the rest: with four nodes and i = 1, two entries
        // move down and the count becomes 3.
        std::memmove(items + i, items + i + 1, size_t(n - i - 1) * sizeof(uintptr_t));
        m_displays->truncate(n - 1);
        if (node == m_watchedNode)
            m_watchedNode = nullptr;
        // The node keeps no frame of this camera.
        NodeVideoTarget target(*node);
        target.freeCache();
        target.bitmap().freeBits(true);
        target.markChanged();
        // Run after the node has left the list, so that losing the last display ends the capture
        // at once.
        poll();
        return;
    }
}

// The capture runs only while this holds; a script Camera object alone does not keep it running.
bool CameraInstance::wanted() const { return m_displays->count() > 0 || !m_streams.empty(); }

void CameraInstance::beginUse()
{
    media::CoreCamera& core = camera();
    if (m_started) {
        // Restarts a capture that setMode stopped.
        core.addUsers(0);
        return;
    }
    m_started = true;
    core.addUsers(1);
    m_deliveryStats.clear();
    // With no previous frame, the first one of a new use is stored but yields no motion figure.
    m_previousFrame.clear();
}

void CameraInstance::endUse()
{
    if (!m_started)
        return;
    m_started = false;
    camera().addUsers(-1);
    m_previousFrame.clear();
    // Lies below the 0 to 100 that activityLevelOf gives, so it cannot be taken for a measured
    // level.
    m_activityLevel = -1;
    // With zero here the idle time equals the whole clock reading, so the update below normally
    // ends a running activity without waiting out the timeout.
    m_lastActiveTime = 0;
    updateActivity(false);
}

// Measuring scans and copies a whole frame, so it is done only when someone listens: the script
// Camera if there is one, else the legacy object's onActivity. A motion level of 100 turns it off.
bool CameraInstance::motionWanted()
{
    if (camera().motionLevel() == 100)
        return false;
    EventDispatcherObject* target = scriptCamera();
    if (!target)
        return m_legacyObject && m_legacyObject->hasMember("onActivity");
    PlayerOxmCore* core = m_player.oxmCore();
    return core && target->hasEventListener(constantText(*core, "activity"));
}

int32_t CameraInstance::measureMotion(const uint8_t* frame)
{
    const media::CoreCamera& core = camera();
    const int32_t w = core.width(), h = core.height(), bpp = core.bytesPerPixel();
    const size_t bytes = size_t(w) * size_t(h) * size_t(bpp);
    // Stays -1 when there is no previous frame or its size differs; the caller then leaves the
    // activity alone.
    int32_t q = -1;
    if (m_previousFrame.size() == bytes)
        q = frameChangeFigure(m_previousFrame.data(), frame, w, h, bpp);
    // Stored even when nothing was compared, so the next frame has something to be measured
    // against.
    m_previousFrame.assign(frame, frame + bytes);
    return q;
}

// Returns true only when a display was drawn; a poll that fed streams alone gives false. It gives
// up early when no newer frame is there, so calling it often repeats no frame.
bool CameraInstance::poll()
{
    media::CoreCamera& core = camera();
    const bool want = wanted();
    // Frames due now reach the camera before it is read.
    if (want)
        m_device->waitForFrames();
    bool delivered = false;
    bool measured = false;
    bool active = false;
    {
        CameraLockHold hold(core.lock());
        // After a mode change the old use is ended and, if still wanted, begun again below. That
        // drops the previous frame and the statistics, which belong to the old mode.
        if (core.modeSerial() != m_modeSerialSeen) {
            endUse();
            m_modeSerialSeen = core.modeSerial();
        }
        if (!want) {
            endUse();
            return false;
        }
        beginUse();
        // Declared outside the inner block on purpose. The writer lock ends with that block,
        // before the reader asks for what is by then the same buffer, and the reader then holds it
        // until the displays are drawn.
        media::CameraBufferLock reader;
        {
            media::CameraBufferLock writer;
            // The two buffers have the indices 0 and 1, so the exclusive or gives the one not in
            // front.
            const int32_t back = core.frontIndex() ^ 1;
            if (!core.acquireBuffer(writer, true, back) || m_lastFrameStamp >= core.lastAcceptedTime() || !core.buffer(back))
                return false;
            m_lastFrameStamp = core.lastAcceptedTime();
            if (!m_device->copyLatestFrame(core.buffer(back)))
                return false;
            // Flipped only after the copy succeeded; a failed copy leaves the old front frame in
            // place.
            core.setFrontIndex(uint8_t(back));
        }
        if (!core.acquireBuffer(reader, false, core.frontIndex()))
            return false;
        const uint8_t* frame = core.buffer(core.frontIndex());
        for (CameraVideoStream* stream : m_streams) {
            // A stream that is not publishing is passed over without counting a dropped frame.
            if (!stream->publishesVideo())
                continue;
            if (stream->readyForFrame())
                stream->takeFrame(frame, core);
            else
                stream->countDroppedFrame();
        }
        if (motionWanted()) {
            const int32_t q = measureMotion(frame);
            if (q >= 0) {
                m_activityLevel = activityLevelOf(q);
                measured = true;
                active = m_activityLevel >= core.motionLevel();
            }
        }
        // A record's time is never 0, which marks "nothing recorded".
        m_deliveryStats.record(std::max<uint32_t>(1, uint32_t(m_player.clock().nowMs())), 1, core.targetFps());
        m_watchedDrawn = false;
        delivered = drawDisplays(frame);
    }
    // The camera's lock is released by now, so the observer and the videoFrame listeners run
    // without it.
    if (delivered) {
        if (m_watchedDrawn && m_observer)
            m_observer->frameDrawn(m_watchedNode);
        if (EventDispatcherObject* target = scriptCamera()) {
            if (PlayerOxmCore* oxm = m_player.oxmCore())
                dispatchEventAtTarget(target, constantText(*oxm, "videoFrame"));
        }
    }
    // Polls without a measured frame do not get here, so the end of an activity is noticed on a
    // measured frame or in endUse, not by a timer.
    if (measured)
        updateActivity(active);
    return delivered;
}

// The camera frame is converted once, for the first usable node, and the other nodes get a copy of
// that node's pixels. Returns false when no node could be drawn.
bool CameraInstance::drawDisplays(const uint8_t* frame)
{
    const media::CoreCamera& core = camera();
    const int32_t w = core.width(), h = core.height();
    SObject* first = nullptr;
    for (uint32_t i = 0; i < m_displays->count(); ++i) {
        SObject* node = nodeAt(*m_displays, i);
        NodeVideoTarget target(*node);
        if (!target.isVideoCharacter())
            continue;
        m_displayDecoder->updateDisplay(target, w, h, false, false, render::kBitmap32);
        render::SBitmapCore& bitmap = target.bitmap();
        // A bitmap of another size is skipped, since the drawing and the copy below write w by h
        // pixels.
        if (!bitmap.hasBits() || bitmap.width() != w || bitmap.height() != h)
            continue;
        bitmap.lockBits(true);
        uint8_t* bits = bitmap.getBits();
        if (!first) {
            platform::CameraBitmapTarget out { bits, bitmap.rowBytes(), w, h, bitmap.format() };
            m_device->drawToBitmap(frame, out);
            first = node;
        } else {
            NodeVideoTarget source(*first);
            render::SBitmapCore& from = source.bitmap();
            from.lockBits(false);
            // Copied row by row because the two bitmaps may have different row strides. A pixel
            // takes four bytes, so a width of 640 copies 2560 bytes a row.
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(bits + size_t(y) * bitmap.rowBytes(), from.getBits() + size_t(y) * from.rowBytes(),
                            size_t(w) * 4);
            from.unlockBits();
        }
        bitmap.unlockBits();
        target.markChanged();
        m_watchedDrawn = m_watchedDrawn || node == m_watchedNode;
    }
    return first != nullptr;
}

// Reports changes only. Activity starts with the first active frame and ends once motionTimeout
// has passed since the last one. With a timeout of 2000 and the last activity at 5000, a quiet
// frame at 6500 changes nothing, while one at 7100 reports the end.
void CameraInstance::updateActivity(bool active)
{
    const uint32_t now = uint32_t(m_player.clock().nowMs());
    if (active) {
        m_lastActiveTime = now;
        if (m_activating)
            return;
    } else {
        // The unsigned difference stays right when the 32-bit millisecond count wraps, and a
        // negative timeout counts as 0.
        if (!m_activating || now - m_lastActiveTime < uint32_t(std::max(0, camera().motionTimeout())))
            return;
    }
    // Set before anyone is told, so a listener that leads back here meets the new state.
    m_activating = active;
    EventDispatcherObject* target = scriptCamera();
    PlayerOxmCore* oxm = m_player.oxmCore();
    // While a script Camera exists the legacy object is not called, even if the event could not be
    // sent.
    if (target) {
        if (oxm)
            dispatchActivityEvent(target, constantText(*oxm, "activity"), false, false, active);
        return;
    }
    // Content of the older engine hears it through the legacy object.
    if (m_legacyObject && !m_player.rootMovie().vmContent) {
        const legacy::ScriptAtom flag = legacy::ScriptAtom::boolean(active);
        legacy::callListener(m_legacyObject, "onActivity", std::span<const legacy::ScriptAtom>(&flag, 1));
    }
}

// ---- CameraInstanceManager ----

namespace {

// Lets the player own the manager through the PlayerCameraInstances interface; existing() casts
// back to this type to reach it.
class ManagerSlot final : public PlayerCameraInstances {
public:
    explicit ManagerSlot(CorePlayer& player) : manager(player) { }
    bool pollAll() override { return manager.pollAll(); }
    void clear() override { manager.clear(); }
    CameraInstanceManager manager;
};

} // namespace

CameraInstanceManager::CameraInstanceManager(CorePlayer& player)
    : m_player(player)
    , m_legacyClass(std::make_unique<LegacyCameraClass>(*this))
{
}

CameraInstanceManager::~CameraInstanceManager() { clear(); }

CameraInstanceManager& CameraInstanceManager::of(CorePlayer& player)
{
    if (CameraInstanceManager* made = existing(player))
        return *made;
    auto slot = std::make_unique<ManagerSlot>(player);
    // Taken before the slot is moved away. The move passes on ownership only, so the reference
    // stays good.
    CameraInstanceManager& manager = slot->manager;
    player.setCameraInstances(std::move(slot));
    return manager;
}

CameraInstanceManager* CameraInstanceManager::existing(CorePlayer& player)
{
    auto* slot = dynamic_cast<ManagerSlot*>(player.cameraInstances());
    return slot ? &slot->manager : nullptr;
}

// Looks only at the counted devices of a fresh scan, so a vanished device that is still kept is
// not found.
platform::PlatformCamera* CameraInstanceManager::deviceNamed(const std::string& name)
{
    platform::PlatformCameraManager& devices = m_player.globals().cameraManager();
    devices.scan();
    for (int32_t i = 0; i < devices.count(); ++i)
        if (devices.device(i)->camera().name() == name)
            return devices.device(i);
    return nullptr;
}

CameraInstance* CameraInstanceManager::getCamera(const std::string* name, SecurityDomain* domain)
{
    std::string wanted;
    if (name) {
        wanted = *name;
    } else {
        // An instance already made by default decides the device, so later default requests stay
        // on it even if the setting has changed.
        for (const auto& instance : m_instances) {
            if (instance->isDefault()) {
                wanted = instance->camera().name();
                break;
            }
        }
        if (wanted.empty())
            wanted = defaultCameraName();
    }
    platform::PlatformCamera* device = deviceNamed(wanted);
    if (!device)
        return nullptr;
    const bool byDefault = name == nullptr;
    // An instance is reused only for the same camera, the same way of asking and the same domain.
    // Asking for "0" by name and getting that device by default therefore makes two instances.
    for (const auto& instance : m_instances)
        if (&instance->camera() == &device->camera() && instance->isDefault() == byDefault
            && instance->securityDomain() == domain)
            return instance.get();
    m_instances.push_back(std::make_unique<CameraInstance>(m_player, *device, byDefault, domain));
    CameraInstance* made = m_instances.back().get();
    m_legacyClass->initInstance(made->legacyObject(), made);
    return made;
}

CameraInstance* CameraInstanceManager::findCamera(const LegacyObject* object) const
{
    if (!object)
        return nullptr;
    // The payload is compared with the live instances and never followed, and the instance must
    // also name this very object as its own.
    const void* payload = object->nativePayloadOf(LegacyObject::kCameraKind);
    for (const auto& instance : m_instances)
        if (payload && instance.get() == payload && instance->legacyObject() == object)
            return instance.get();
    return nullptr;
}

CameraInstance* CameraInstanceManager::instanceShowing(const SObject* node) const
{
    for (const auto& instance : m_instances)
        if (node && instance->hasDisplay(node))
            return instance.get();
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> CameraInstanceManager::names()
{
    platform::PlatformCameraManager& devices = m_player.globals().cameraManager();
    devices.scan();
    // The first of each pair is the camera's name, the one deviceNamed looks for; the second is
    // the device's own name.
    std::vector<std::pair<std::string, std::string>> out;
    for (int32_t i = 0; i < devices.count(); ++i) {
        platform::PlatformCamera* device = devices.device(i);
        out.emplace_back(device->camera().name(), device->getName());
    }
    // Devices kept after they vanished follow the counted ones.
    for (int32_t i = devices.count(); platform::PlatformCamera* device = devices.device(i); ++i)
        out.emplace_back(device->camera().name(), device->getName());
    return out;
}

LegacyObject* CameraInstanceManager::legacyNames()
{
    LegacyObject* array = m_player.legacyHeap().makeArray();
    int32_t length = 0;
    for (const auto& [index, name] : names()) {
        array->setStringMemberByName(index, name);
        char* end = nullptr;
        long at = std::strtol(index.c_str(), &end, 10);
        // Only names that are whole, non-negative numbers count towards the length: "0", "1" and
        // "-1" give a length of 2, though "-1" is still set as a member.
        if (end && !*end && at >= 0)
            length = std::max<int32_t>(length, int32_t(at) + 1);
    }
    array->setNumberMemberByName("length", double(length));
    return array;
}

// Gives the camera's index as text. A stored setting must match a device name exactly, or the
// answer is "0" and the setting stays. Without a setting, the first device whose name contains
// neither excluded text is taken and remembered: "VFW Capture" and then "Front" give "1" and store
// "Front".
std::string CameraInstanceManager::defaultCameraName()
{
    const std::string setting = m_player.settingsManager().getString(kDefaultCameraSetting);
    for (int32_t i = 0; i < kMaxDeviceIndex; ++i) {
        platform::PlatformCamera* device = deviceNamed(std::to_string(i));
        // Names are tried in sequence, so the first missing number ends the search.
        if (!device)
            break;
        const std::string name = device->getName();
        if (!setting.empty()) {
            if (name == setting)
                return std::to_string(i);
            continue;
        }
        if (!containsAscii(name, "vfw") && !containsAscii(name, "ati")) {
            m_player.settingsManager().setString(kDefaultCameraSetting, name);
            return std::to_string(i);
        }
    }
    return "0";
}

void CameraInstanceManager::rescan()
{
    platform::PlatformCameraManager& devices = m_player.globals().cameraManager();
    for (auto& vanished : devices.rescan()) {
        bool used = false;
        for (const auto& instance : m_instances)
            used = used || &instance->camera() == &vanished->camera();
        // An instance holds a plain pointer to its device, so a vanished device still in use has
        // to be kept alive.
        if (used)
            devices.keepVanished(std::move(vanished));
    }
}

bool CameraInstanceManager::pollAll()
{
    bool any = false;
    // Goes by index and reads the size anew each time, because poll can run script that adds an
    // instance and moves the vector's storage. Calling poll before testing 'any' keeps the short
    // circuit from skipping a camera.
    for (size_t i = 0; i < m_instances.size(); ++i)
        any = m_instances[i]->poll() || any;
    return any;
}

void CameraInstanceManager::clear()
{
    // Destroys the newest instance first; the vector's own clear() does not promise an order.
    while (!m_instances.empty())
        m_instances.pop_back();
}

} // namespace coreplayer
