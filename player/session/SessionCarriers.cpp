/*
 * Answers whether a VM object stands for a legacy value and, if so, gives that value. Sprites are
 * handled apart, because their value is a movie-clip reference; the other classes go through a
 * table pairing a class id with a function that fetches the carried object. That object passes an
 * access check before it is handed out.
 */
#include "player/session/SessionCarriers.h"

#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/ScriptObject.h"
#include "media/capture/script/camera/CameraNatives.h"
#include "media/capture/script/microphone/MicrophoneNatives.h"
#include "net/script/bridge/OxmBridgeObject.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/CameraIds.h"
#include "scriptblocks/player/ids/MicrophoneIds.h"
#include "scriptblocks/player/ids/NetConnectionIds.h"
#include "scriptblocks/player/ids/NetStreamIds.h"
#include "scriptblocks/player/ids/ProductManagerIds.h"
#include "scriptblocks/player/ids/SharedObjectIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/traits/Traits.h"

#include <cstdint>

namespace coreplayer {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

namespace {

// The cast is unchecked, so the table reaches this only after the class test has matched.
legacy::ScriptObject* peerOf(OxmObject* object) { return static_cast<OxmBridgeObject*>(object)->peer(); }

// The carrier classes in the order they are tried, each with the legacy
// object its instances carry.
struct Carrier {
    int32_t classId;
    legacy::ScriptObject* (*carried)(OxmObject* object);
};

constexpr Carrier kCarriers[] = {
    {classes::Microphone::id, [](OxmObject* object) -> legacy::ScriptObject* { return static_cast<MicrophoneObject*>(object)->legacyObject(); }},
    {classes::Camera::id, [](OxmObject* object) -> legacy::ScriptObject* { return static_cast<CameraObject*>(object)->legacyCamera(); }},
    {classes::NetConnection::id, peerOf},
    {classes::NetStream::id, peerOf},
    {classes::ProductManager::id, [](OxmObject*) -> legacy::ScriptObject* { return nullptr; }},
    {classes::SharedObject::id, peerOf},
};

// False also when the toplevel gives no traits for the class id, so such a class is passed over.
bool isInstanceOf(PlayerToplevel* top, OxmObject* object, int32_t classId)
{
    const Traits* type = top->playerClassTraits(uint32_t(classId));
    return type && object->traits()->isSubtypeOf(type);
}

} // namespace

// The result says whether the object is a carrier, not whether it holds a value: true can come
// with an undefined value, as for ProductManager, whose function returns null. False means that no
// class matched, and the value is undefined then too.
bool SessionCarriers::legacyValueOf(Toplevel* toplevel, OxmObject* object, legacy::ScriptAtom& out) const
{
    auto* top = static_cast<PlayerToplevel*>(toplevel);
    out.setUndefined();
    if (isInstanceOf(top, object, classes::Sprite::id)) {
        SObject* node = static_cast<DisplayObject*>(object)->node();
        if (ScriptThread* timeline = LegacyClips::timelineOf(node))
            out.setMovieClip(m_globals.heap(), *timeline);
        return true;
    }
    for (const Carrier& carrier : kCarriers) {
        if (!isInstanceOf(top, object, carrier.classId))
            continue;
        // A null carried object skips the access check and leaves the value undefined.
        legacy::ScriptObject* carried = carrier.carried(object);
        if (carried && m_globals.callPath().canAccessObject(*carried))
            out.setObject(carried);
        return true;
    }
    return false;
}

} // namespace coreplayer
