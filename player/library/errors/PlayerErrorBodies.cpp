// The constructors of the player's error classes: Error's constructor with
// the message and the id; SQLError's fields and string form.

#include "scriptblocks/player/classes/InvalidQVXError.h"
#include "scriptblocks/player/classes/SQLError.h"
#include "scriptblocks/player/classes/ScriptTimeoutError.h"
#include "scriptblocks/player/classes/StackOverflowError.h"

#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errorobjects/ErrorNatives.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {

// Name under which toString reads the message back from the error object.
constinit script::Literal kMessage {"message"};

// super(message, id), through the base class's instance initializer.
void constructBase(script::Env env, OxmObject* self, String* message, int32_t id)
{
    // The receiver sits in slot 0 and is not counted, so invoke is told 2 for message and id.
    Atom argv[3] = {self->atom(), script::toAtom(env, message), script::toAtom(env, id)};
    // The base is taken from the running method's environment, not from self. For an instance of a
    // subclass, self's own base could be this very class, and the initializer would call itself.
    env.methodEnv()->vtable()->base()->init()->invoke(2, argv);
}

} // namespace

void StackOverflowErrorBodies::instanceInit(script::Env env, ErrorObject* self, String* message, int32_t id)
{
    constructBase(env, self, message, id);
}

void ScriptTimeoutErrorBodies::instanceInit(script::Env env, ErrorObject* self, String* message, int32_t id)
{
    constructBase(env, self, message, id);
}

void InvalidQVXErrorBodies::instanceInit(script::Env env, ErrorObject* self, String* message, int32_t id)
{
    constructBase(env, self, message, id);
}

// Runs the base constructor for message and id, then fills the four fields that SQLError adds and
// toString partly prints.
void SQLErrorBodies::instanceInit(script::Env env, OxmObject* self, String* operation, String* details, String* message,
                                  int32_t id, int32_t detailID, OxmObject* detailArgs)
{
    constructBase(env, self, message, id);
    // Null and empty details are stored alike, as the empty string, so toString prints an empty
    // pair of quotes for both.
    bool hasDetails = details && details->length() > 0;
    SQLErrorSlots::set__details(self, hasDetails ? details : CoreStrings::of(env.core()).emptyString());
    SQLErrorSlots::set__detailID(self, detailID);
    // A null argument list becomes a new empty array, so readers of a constructed error find a
    // list to walk. The operation, by contrast, is stored as given, null included.
    SQLErrorSlots::set__detailArgs(self, detailArgs ? detailArgs : atomPointer<OxmObject>(script::newArray(env)));
    SQLErrorSlots::set__operation(self, operation);
}

// SQLError: 'message', details:'details', operation:'operation'[, detailID:'n']
String* SQLErrorBodies::toString(script::Env env, OxmObject* self)
{
    OxmCore* core = env.core();
    auto text = [&](Atom value) { return script::toString(env, value); };
    // The message is read as a property and not from a slot of this class, so a value that script
    // assigned after construction is what gets printed.
    String* out = CoreStrings::of(core).concatStrings(CoreStrings::of(core).newConstantStringLatin1("SQLError: '"),
                                      text(script::getProperty(env, self->atom(), kMessage)));
    out = CoreStrings::of(core).concatStrings(out, CoreStrings::of(core).newConstantStringLatin1("', details:'"));
    out = CoreStrings::of(core).concatStrings(out, text(script::toAtom(env, SQLErrorSlots::get__details(self))));
    out = CoreStrings::of(core).concatStrings(out, CoreStrings::of(core).newConstantStringLatin1("', operation:'"));
    out = CoreStrings::of(core).concatStrings(out, text(script::toAtom(env, SQLErrorSlots::get__operation(self))));
    out = CoreStrings::of(core).concatStrings(out, CoreStrings::of(core).newConstantStringLatin1("'"));
    int32_t detailID = SQLErrorSlots::get__detailID(self);
    // -1 stands for "no detail id" and ends the text after the operation. Any other value is
    // appended, 0 included: 1001 adds a comma, a space and detailID:'1001'.
    if (detailID == -1)
        return out;
    out = CoreStrings::of(core).concatStrings(out, CoreStrings::of(core).newConstantStringLatin1(", detailID:'"));
    out = CoreStrings::of(core).concatStrings(out, text(script::toAtom(env, detailID)));
    return CoreStrings::of(core).concatStrings(out, CoreStrings::of(core).newConstantStringLatin1("'"));
}

} // namespace qorex::scriptblocks::player
