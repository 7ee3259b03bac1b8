/*
 * Answers a script's camera calls by finding the camera instance behind the object's wrapped
 * legacy object, then reading or changing that instance's camera core or device. Getting a camera
 * runs from the class through the player's instance manager, after which the new script object and
 * the instance are tied to each other. Pixel copies clip the requested rectangle to the frame,
 * fetch the pixels into a temporary buffer, and change the destination once that has worked. The
 * script object caches no camera settings, so Camera objects on one instance see each other's
 * changes.
 */
#include "media/capture/script/camera/CameraNatives.h"

#include "media/capture/CoreCamera.h"
#include "media/capture/devices/CameraFrame.h"
#include "media/capture/devices/PlatformCamera.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/microphone/MicrophoneInstance.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/SecurityContext.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "media/capture/script/camera/CameraHelper.h"
#include "player/core/player/PlatformObjectFactory.h"
#include "player/vm/caller/CallerContext.h"
#include "media/capture/script/camera/CameraInstance.h"
#include "player/geom/script/RectangleConversion.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/script/ScriptFactories.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {

CorePlayer* playerOf(OxmCore* core) { return core ? corePlayerOf(core) : nullptr; }

// Null when the caller has no security context; getCamera hands that on to the manager unchanged.
SecurityDomain* callerDomain(PlayerToplevel* top)
{
    SecurityContext* context = callerSecurityContext(top);
    return context ? context->getSecurityDomain() : nullptr;
}

String* text(OxmCore* core, const std::string& value) { return CoreStrings::of(core).newStringUTF8(value.c_str()); }

// More devices than this are not listed.
constexpr uint32_t kMaxListedNames = 64;

// 'use' on the object's camera instance; without one, nothing is done and
// the answer is 0, false or null.
template<class Use>
auto withCamera(const CameraObject& object, Use use) -> decltype(use(std::declval<CameraInstance&>()))
{
    using Answer = decltype(use(std::declval<CameraInstance&>()));
    CameraInstance* found = object.instance();
    // A void use has no value to give back, so it needs its own branch. In the other one the
    // lambda's return type decides the fallback: int32_t gives 0, String* gives null.
    if constexpr (std::is_void_v<Answer>) {
        if (found)
            use(*found);
    } else {
        return found ? use(*found) : Answer {};
    }
}

OxmObject* makeCamera(ClassClosure* cls) { return script::createInstance<CameraObject>(cls); }

} // namespace

CameraObject::CameraObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }

PlayerToplevel* CameraObject::top() const { return static_cast<PlayerToplevel*>(toplevel()); }

// Asks for the existing manager only, so reading a property never creates one. The lookup goes by
// the legacy object, which is null until getCamera sets it.
CameraInstance* CameraObject::instance() const
{
    CorePlayer* player = playerOf(core());
    CameraInstanceManager* manager = player ? CameraInstanceManager::existing(*player) : nullptr;
    return manager ? manager->findCamera(m_legacy) : nullptr;
}

// An instance starts at level -1, so a Camera that has an instance can answer -1 where one without
// answers 0.
double CameraObject::get_activityLevel()
{
    return withCamera(*this, [](CameraInstance& c) -> double { return c.activityLevel(); });
}

int32_t CameraObject::get_bandwidth()
{
    return withCamera(*this, [](CameraInstance& c) -> int32_t { return c.camera().bandwidth(); });
}

// The measured delivery rate, unlike get_fps, which answers the rate the camera core aims for.
double CameraObject::get_currentFPS()
{
    return withCamera(*this, [](CameraInstance& c) -> double { return c.currentFps(); });
}

double CameraObject::get_fps()
{
    return withCamera(*this, [](CameraInstance& c) -> double { return c.camera().targetFps(); });
}

int32_t CameraObject::get_height()
{
    return withCamera(*this, [](CameraInstance& c) -> int32_t { return c.camera().height(); });
}

// The index is parsed from the camera core's own name, not from the device name that get_name
// shows. The whole name must be a decimal number: "2" gives 2, while "2x" stops at the x and gives
// 0.
int32_t CameraObject::get_index()
{
    CameraInstance* found = instance();
    if (!found)
        return 0;
    const std::string& name = found->camera().name();
    char* end = nullptr;
    long value = std::strtol(name.c_str(), &end, 10);
    return !name.empty() && end && !*end ? int32_t(value) : 0;
}

int32_t CameraObject::get_keyFrameInterval()
{
    return withCamera(*this, [](CameraInstance& c) -> int32_t { return c.camera().keyFrameInterval(); });
}

bool CameraObject::get_loopback()
{
    return withCamera(*this, [](CameraInstance& c) { return c.camera().loopback(); });
}

int32_t CameraObject::get_motionLevel()
{
    return withCamera(*this, [](CameraInstance& c) -> int32_t { return c.camera().motionLevel(); });
}

int32_t CameraObject::get_motionTimeout()
{
    return withCamera(*this, [](CameraInstance& c) -> int32_t { return c.camera().motionTimeout(); });
}

String* CameraObject::get_name()
{
    return withCamera(*this, [this](CameraInstance& c) -> String* { return text(core(), c.device().getName()); });
}

String* CameraObject::get_position()
{
    return withCamera(*this, [this](CameraInstance& c) -> String* { return text(core(), c.device().getPosition()); });
}

int32_t CameraObject::get_quality()
{
    return withCamera(*this, [](CameraInstance& c) -> int32_t { return c.camera().quality(); });
}

int32_t CameraObject::get_width()
{
    return withCamera(*this, [](CameraInstance& c) -> int32_t { return c.camera().width(); });
}

void CameraObject::setKeyFrameInterval(int32_t keyFrameInterval)
{
    withCamera(*this, [&](CameraInstance& c) { c.camera().setKeyFrameInterval(keyFrameInterval); });
}

void CameraObject::setLoopback(bool compress)
{
    withCamera(*this, [&](CameraInstance& c) { c.camera().setLoopback(compress); });
}

void CameraObject::setMode(int32_t width, int32_t height, double fps, bool favorArea)
{
    withCamera(*this, [&](CameraInstance& c) { c.camera().setMode(width, height, fps, favorArea); });
}

void CameraObject::setMotionLevel(int32_t motionLevel, int32_t timeout)
{
    withCamera(*this, [&](CameraInstance& c) { c.camera().setMotionLevel(motionLevel, timeout); });
}

void CameraObject::setQuality(int32_t bandwidth, int32_t quality)
{
    withCamera(*this, [&](CameraInstance& c) { c.camera().setQuality(bandwidth, quality); });
}

// Shared front part of both copy methods. On true, 'found' is the instance and 'area' holds left,
// top, width and height, with both sizes above zero; on false 'area' is not filled in.
bool CameraObject::frameRect(OxmObject* rect, OxmObject* destination, CameraInstance*& found, int32_t area[4])
{
    // The arguments are checked before the instance, so a null one is reported even on a Camera
    // that wraps nothing. With both null, "rect" is the one named.
    if (!rect)
        top()->throwArgumentError(kNullParameter, CoreStrings::of(core()).internConstantString("rect"));
    if (!destination)
        top()->throwArgumentError(kNullParameter, CoreStrings::of(core()).internConstantString("destination"));
    found = instance();
    if (!found || !found->frontBuffer())
        return false;
    const render::SRECT r = rectangleToSRECT(top(), rect);
    const media::CoreCamera& camera = found->camera();
    // Clips to the frame: on a 160 x 120 camera, x from -10 to 50 becomes left 0, right 50, so a
    // width of 50.
    const int32_t left = std::max(0, r.xmin), right = std::min(camera.width(), r.xmax);
    const int32_t upper = std::max(0, r.ymin), lower = std::min(camera.height(), r.ymax);
    // Catches empty and inverted rectangles as well as those wholly outside the frame, for example
    // x from 200 to 300 on a 160 wide camera, where right (160) lies below left (200).
    if (right <= left || lower <= upper)
        return false;
    area[0] = left;
    area[1] = upper;
    area[2] = right - left;
    area[3] = lower - upper;
    return true;
}

// Writes four bytes per pixel from the array's current position and leaves the position just after
// them.
void CameraObject::copyToByteArray(OxmObject* rect, OxmObject* destination)
{
    CameraInstance* found = nullptr;
    int32_t area[4];
    if (!frameRect(rect, destination, found, area))
        return;
    ByteArrayBuffer& buffer = static_cast<ByteArrayObject*>(destination)->array()->buffer();
    const uint64_t n = uint64_t(area[2]) * uint64_t(area[3]);
    // Computed in 64 bits so that the sum cannot wrap before it is compared with the 32-bit limit.
    // A 2 x 2 area at position 10 ends at 26.
    const uint64_t end = uint64_t(buffer.getPosition()) + 4 * n;
    if (end > 0xffffffffull)
        return;
    std::vector<uint32_t> words(n);
    const platform::CameraRect want { area[0], area[1], area[2], area[3] };
    // The pixels go to a temporary first, so a refused copy leaves the array's bytes, length and
    // position as they were.
    if (!found->device().copyPixels(found->frontBuffer(), want, words.data()))
        return;
    // Grows only: bytes beyond the written range stay. The write pointer below is taken after
    // this, because it must point into the buffer at its final length.
    if (buffer.getLength() < end)
        buffer.setLength(uint32_t(end));
    const bool little = buffer.endian() == Endian::Little;
    uint8_t* out = buffer.getWritableData() + buffer.getPosition();
    // Each word follows the array's endian setting. On a little-endian host 0x11223344 is stored
    // as 44 33 22 11 when the array is little-endian, and as 11 22 33 44 after the swap.
    for (uint32_t word : words) {
        if (!little)
            word = __builtin_bswap32(word);
        std::memcpy(out, &word, 4);
        out += 4;
    }
    buffer.setPosition(uint32_t(end));
}

// Unlike the byte array copy this has no position: pixels always start at element 0, one element
// per pixel.
void CameraObject::copyToVector(OxmObject* rect, OxmObject* destination)
{
    CameraInstance* found = nullptr;
    int32_t area[4];
    if (!frameRect(rect, destination, found, area))
        return;
    auto* vector = static_cast<UIntVectorClass::Vector*>(destination);
    const uint32_t n = uint32_t(area[2]) * uint32_t(area[3]);
    std::vector<uint32_t> words(n);
    const platform::CameraRect want { area[0], area[1], area[2], area[3] };
    if (!found->device().copyPixels(found->frontBuffer(), want, words.data()))
        return;
    // A longer vector keeps its length and its elements from n on, so the caller can't take the
    // length as the pixel count.
    if (vector->length() < n)
        vector->setLength(n);
    for (uint32_t i = 0; i < n; ++i)
        vector->setAt(i, words[i]);
}

} // namespace coreplayer

namespace qorex {

using namespace coreplayer;

CameraClass::~CameraClass() = default;

CorePlayer* CameraClass::player() const { return playerOf(core()); }

// Made once per class object, on the first call that needs it; later calls reuse it.
CameraHelper& CameraClass::helper()
{
    if (!m_helper) {
        auto* top = static_cast<PlayerToplevel*>(toplevel());
        m_helper = platformObjectsOf(*top).createCameraHelper(*top);
    }
    return *m_helper;
}

// Each successful call makes a new script object, even for a device already in use. Two calls for
// one device give two objects sharing an instance, and the later one becomes its script camera.
CameraObject* CameraClass::getCamera(String* name)
{
    CorePlayer* p = player();
    if (!p || !helper().reachesDevices())
        return nullptr;
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    std::string wanted;
    if (name)
        wanted = StringUtf8Copy(name).data();
    // Null and empty names differ: a null 'name' asks for the default device, while an empty
    // string is passed on as a name to look up.
    CameraInstance* found = CameraInstanceManager::of(*p).getCamera(name ? &wanted : nullptr, callerDomain(top));
    if (!found)
        return nullptr;
    // Slot 0 is the class itself as receiver; the argument count of 0 doesn't include it.
    Atom argv[1] = { atom() };
    auto* made = static_cast<CameraObject*>(atomPointer<OxmObject>(constructWith(&makeCamera, 0, argv)));
    // The construction alone leaves the object wrapping nothing. This link is what lets instance()
    // find the camera; the next one tells the instance which object is its newest.
    made->setLegacyCamera(found->legacyObject());
    found->setScriptCamera(made);
    return made;
}

// Null means that devices are not looked for at all; an empty array means that there is no player
// or no name was found.
OxmObject* CameraClass::get_names()
{
    if (!helper().reachesDevices())
        return nullptr;
    CorePlayer* p = player();
    OxmObject* array = toplevel()->newArray(nullptr, 0);
    if (!p)
        return array;
    LegacyObject* names = CameraInstanceManager::of(*p).legacyNames();
    // On the stack, where the collector finds the new strings.
    Atom values[kMaxListedNames];
    uint32_t count = 0;
    // Reads members "0", "1", "2" and so on, and stops at the first that is not a string, so names
    // after a gap are not listed.
    for (; count < kMaxListedNames; ++count) {
        const legacy::ScriptAtom value = names->getMember(std::to_string(count));
        if (!value.isString())
            break;
        values[count] = text(core(), std::string(value.stringValue()))->toAtom();
    }
    return count == 0 ? array : toplevel()->newArray(values, count);
}

bool CameraClass::get_isSupported() { return helper().isSupported(); }

// Refreshes the player's microphones too, not just its cameras.
void CameraClass::_scanHardware()
{
    CorePlayer* p = player();
    if (!p)
        return;
    CameraInstanceManager::of(*p).rescan();
    microphonesOf(*p).refreshDevices();
}

} // namespace qorex
