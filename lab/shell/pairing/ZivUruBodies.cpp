// The pairing service's recorder: "pourstart", "pour^" + a report whose
// first field is not empty, and "pourstop", kept in the order sent.

#include "scriptblocks/lab/classes/ZivUru.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;

void send(Env env, ClassClosure* self, const std::string& message)
{
    if (!ZivUruStaticSlots::get_sent(self))
        ZivUruStaticSlots::set_sent(self, atomPointer<OxmObject>(script::newArray(env)));
    ::lab::script::push(env, atomOrNull(ZivUruStaticSlots::get_sent(self)), ::lab::script::textAtom(env, message));
}

} // namespace

void ZivUruBodies::classInit(Env env, ClassClosure* self) { ZivUruStaticSlots::set_sent(self, atomPointer<OxmObject>(script::newArray(env))); }

void ZivUruBodies::static_Pour(Env env, ClassClosure* self, String* text)
{
    const std::string report = text ? ::lab::script::utf8(text) : std::string();
    // A report whose masses field is empty carries nothing to pour.
    if (report.empty() || report.front() == '^')
        return;
    send(env, self, "pour^" + report);
}

void ZivUruBodies::static_PourStart(Env env, ClassClosure* self) { send(env, self, "pourstart"); }
void ZivUruBodies::static_PourStop(Env env, ClassClosure* self) { send(env, self, "pourstop"); }

} // namespace qorex::scriptblocks::lab
