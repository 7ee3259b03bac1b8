/*
 * Builds the script values of an invoke event from native data: a File from a path, Arrays from
 * arguments or a notification's payload, and the event, which takes its directory and arguments as
 * ready atoms. Native text passes through repairUTF8 before it becomes a script string. Objects
 * made with construct get an argv whose slot 0 is the class, which the count passed leaves out.
 */
#include "services/application/InvokeEvents.h"

#include "player/core/urlvars/VariableUnescape.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/FileIds.h"
#include "scriptblocks/player/ids/InvokeEventIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/ArrayOf.h"

namespace coreplayer {

using namespace qorex;

Atom newFile(PlayerToplevel& top, const std::string& path)
{
    ClassClosure* fileClass = top.playerClass(scriptblocks::player::classes::File::id);
    Atom argv[] = {fileClass->atom(), CoreStrings::of(top.core()).newStringUTF8(repairUTF8(path).c_str())->toAtom()};
    return fileClass->construct(1, argv);
}

Atom newArgumentArray(PlayerToplevel& top, const std::vector<std::optional<std::string>>& arguments)
{
    CoreStrings& strings = CoreStrings::of(top.core());
    // An argument without a value becomes null in its place, distinct from an empty string.
    return newArrayOf(top, arguments, [&](const std::optional<std::string>& a) {
        return a ? strings.newStringUTF8(repairUTF8(*a).c_str())->toAtom() : kNullObjectAtom;
    })->atom();
}

Atom newNotificationArguments(PlayerToplevel& top, const std::vector<std::pair<std::string, std::string>>& payload)
{
    CoreStrings& strings = CoreStrings::of(top.core());
    OxmObject* object = ClassClosure::newInstanceObject(top.getBuiltinClass(BuiltinClassId::Object));
    // Values stay strings, so "5" does not become a number. Of two pairs whose keys are equal
    // after repair, the later one is kept.
    for (const auto& [key, value] : payload)
        top.setPublicProperty(object->atom(), strings.internStringUTF8(repairUTF8(key).c_str()),
                              strings.newStringUTF8(repairUTF8(value).c_str())->toAtom());
    const Atom item = object->atom();
    // The payload is the single element: a=1, b=2 gives [{a:"1", b:"2"}], and an empty payload
    // gives one empty object.
    return top.newArray(&item, 1)->atom();
}

Atom newInvokeEvent(PlayerToplevel& top, String* type, bool bubbles, bool cancelable, Atom currentDirectory, Atom arguments,
                    String* reason)
{
    ClassClosure* eventClass = top.playerClass(scriptblocks::player::classes::InvokeEvent::id);
    Atom argv[] = {eventClass->atom(),
                   type ? type->toAtom() : kNullObjectAtom,
                   bubbles ? kTrueAtom : kFalseAtom,
                   cancelable ? kTrueAtom : kFalseAtom,
                   currentDirectory,
                   arguments,
                   reason ? reason->toAtom() : kNullObjectAtom};
    // The reason is last in argv so that it can be dropped by the count alone: with 5, its null
    // slot is not passed as an argument.
    return eventClass->construct(reason ? 6 : 5, argv);
}

} // namespace coreplayer
