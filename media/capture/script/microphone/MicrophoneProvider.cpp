/*
 * Turns legacy microphone objects and the legacy name list into script values. Each request runs
 * under the caller's security context, asks MicrophoneDevices for a legacy value and converts it:
 * a microphone is wrapped in a newly constructed Microphone and linked to it, a list is copied
 * into a new Array. A missing microphone or list gives null, not an error.
 */
#include "media/capture/script/microphone/MicrophoneProvider.h"

#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <optional>
#include <string>

namespace coreplayer {

using namespace qorex;

namespace {

// The calling code's security context is current while it lives (nothing
// changes on a core without a player).
class CallerScope {
public:
    // Keep this as a named local: a temporary would be destroyed before the devices are asked.
    explicit CallerScope(PlayerToplevel* top)
    {
        if (CorePlayer* player = corePlayerOf(top->playerCore()))
            m_scope.emplace(securityOf(*player), callerSecurityContext(top));
    }

private:
    std::optional<SecurityContextScope> m_scope;
};

} // namespace

OxmObject* MicrophoneProvider::getMicrophone(int32_t index)
{
    auto* top = static_cast<PlayerToplevel*>(m_class->toplevel());
    CallerScope scope(top);
    const legacy::ScriptAtom microphone = m_devices.microphoneAt(index);
    LegacyObject* native = microphone.objectValue();
    if (!native)
        return nullptr;
    // The class itself fills the receiver slot, and a count of 0 means no constructor arguments.
    // Each call constructs another object, even for an index asked for before.
    Atom argv[1] = { m_class->atom() };
    OxmObject* made = atomPointer<OxmObject>(m_class->construct(0, argv));
    // Has to come before the owner is set and the instance activated: until it holds the legacy
    // object, the new Microphone cannot find its device.
    m_devices.setNativeMicrophone(made, native);
    if (MicrophoneScriptLink* instance = m_devices.findMicrophone(microphone)) {
        instance->setScriptOwner(made);
        instance->activate(0);
    }
    return made;
}

ArrayObject* MicrophoneProvider::names()
{
    auto* top = static_cast<PlayerToplevel*>(m_class->toplevel());
    CorePlayer* player = corePlayerOf(top->playerCore());
    if (!player)
        return nullptr;
    CallerScope scope(top);
    LegacyObject* list = m_devices.names().objectValue();
    if (!list)
        return nullptr;
    auto* names = static_cast<ArrayObject*>(top->newArray(nullptr, 0));
    const double length = legacy::atomToNumberCoerced(list->getMember("length"));
    CoreStrings& strings = CoreStrings::of(top->core());
    // The length is compared as a double, so NaN or a negative length fails the first test and
    // yields an empty Array.
    for (uint32_t i = 0; double(i) < length; ++i) {
        const legacy::ScriptAtom element = list->getMember(std::to_string(i));
        // Stopping, and not skipping, keeps each name at its position in the legacy list: "A",
        // undefined, "C" gives just "A".
        if (!element.isString())
            break;
        const std::string_view text = element.stringValue();
        Atom name = strings.newStringUTF8(text.data(), int32_t(text.size()))->toAtom();
        names->push(&name, 1);
    }
    return names;
}

} // namespace coreplayer
