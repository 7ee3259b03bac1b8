// PrintJob and PrintJobOptions on the typed layer. With no print service,
// the job keeps its three descriptive texts in a plain object by name and
// every printing step raises its error through the message table.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/PrintJob.h"
#include "scriptblocks/player/classes/PrintJobOptions.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <cstring>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

using ids = classes::PrintJob;

constexpr int32_t kPrintJobNotStarted = 2055;
constexpr int32_t kPrintJobNotSent = 2056;
constexpr int32_t kPageNotAdded = 2057;
constexpr int32_t kIncorrectSequence = 2037;
constexpr int32_t kNotAnAcceptedValue = 2008;

constexpr const char* kOrientation = "orientation";
constexpr const char* kPrinter = "printer";
constexpr const char* kJobName = "jobName";

String* name(script::Env env, const char* text) { return CoreStrings::of(env.core()).internStringLatin1(text); }

String* stored(script::Env env, OxmObject* self, const char* key)
{
    return script::coerceString(env, script::callMethod(env, self, ids::getStubProperty, {name(env, key)->toAtom()}));
}

void store(script::Env env, OxmObject* self, const char* key, String* value)
{
    script::callMethod(env, self, ids::setStubProperty, {name(env, key)->toAtom(), script::toAtom(env, value)});
}

} // namespace

void PrintJobBodies::instanceInit(script::Env env, OxmObject* self)
{
    eb::constructBase(env, self, {});
    PrintJobSlots::set_stubProperties(self, script::newObject(env));
    for (const char* key : {kOrientation, kPrinter, kJobName})
        script::callMethod(env, self, ids::setStubProperty, {name(env, key)->toAtom(), kNullObjectAtom});
}

Atom PrintJobBodies::getStubProperty(script::Env env, OxmObject* self, String* key)
{
    Atom properties = PrintJobSlots::get_stubProperties(self);
    return env.toplevel()->getPublicProperty(properties, key);
}

void PrintJobBodies::setStubProperty(script::Env env, OxmObject* self, String* key, Atom value)
{
    Atom properties = PrintJobSlots::get_stubProperties(self);
    env.toplevel()->setPublicProperty(properties, key, value);
}

bool PrintJobBodies::start(script::Env env, OxmObject*) { env.toplevel()->throwIOError(kPrintJobNotStarted); }

bool PrintJobBodies::start2(script::Env env, OxmObject*, OxmObject*, bool) { env.toplevel()->throwIOError(kPrintJobNotStarted); }

void PrintJobBodies::addPage(script::Env env, OxmObject*, SpriteObject*, OxmObject*, OxmObject*, int32_t)
{
    env.toplevel()->throwIOError(kPageNotAdded);
}

void PrintJobBodies::send(script::Env env, OxmObject*) { env.toplevel()->throwIOError(kPrintJobNotSent); }

bool PrintJobBodies::showPageSetupDialog(script::Env env, OxmObject*)
{
    env.toplevel()->throwIllegalOperationError(kIncorrectSequence);
}

String* PrintJobBodies::get_orientation(script::Env env, OxmObject* self) { return stored(env, self, kOrientation); }
void PrintJobBodies::set_orientation(script::Env env, OxmObject* self, String* value) { store(env, self, kOrientation, value); }
String* PrintJobBodies::get_printer(script::Env env, OxmObject* self) { return stored(env, self, kPrinter); }
void PrintJobBodies::set_printer(script::Env env, OxmObject* self, String* value) { store(env, self, kPrinter, value); }
String* PrintJobBodies::get_jobName(script::Env env, OxmObject* self) { return stored(env, self, kJobName); }
void PrintJobBodies::set_jobName(script::Env env, OxmObject* self, String* value) { store(env, self, kJobName, value); }

void PrintJobOptionsBodies::set_printMethod(script::Env env, OxmObject* self, String* value)
{
    // Stored first: the getter answers a refused value too.
    PrintJobOptionsSlots::set_m_printMethod(self, value);
    for (const char* accepted : {"auto", "bitmap", "vector"})
        if (value && String::equalsLatin1(value, accepted, int32_t(std::strlen(accepted))))
            return;
    env.toplevel()->throwArgumentError(kNotAnAcceptedValue, name(env, "printMethod"));
}

} // namespace qorex::scriptblocks::player
