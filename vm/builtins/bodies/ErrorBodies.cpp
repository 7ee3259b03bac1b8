// The compiled bodies of Error and its subclasses.

#include "scriptblocks/builtin/classes/Error.h"
#include "scriptblocks/builtin/classes/DefinitionError.h"
#include "scriptblocks/builtin/classes/EvalError.h"
#include "scriptblocks/builtin/classes/RangeError.h"
#include "scriptblocks/builtin/classes/ReferenceError.h"
#include "scriptblocks/builtin/classes/SecurityError.h"
#include "scriptblocks/builtin/classes/SyntaxError.h"
#include "scriptblocks/builtin/classes/TypeError.h"
#include "scriptblocks/builtin/classes/URIError.h"
#include "scriptblocks/builtin/classes/VerifyError.h"
#include "scriptblocks/builtin/classes/UninitializedError.h"
#include "scriptblocks/builtin/classes/ArgumentError.h"
#include "scriptblocks/builtin/classes/IOError.h"
#include "scriptblocks/builtin/classes/MemoryError.h"
#include "scriptblocks/builtin/classes/IllegalOperationError.h"
#include "scriptblocks/builtin/classes/EOFError.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

#include <string>

namespace qorex::scriptblocks::builtin {

namespace {

using E = classes::Error;
// Both the name and the message of Error.prototype start as this text, set in classInit. An Error
// instance later takes its name from there.
constinit script::Literal kErrorText {"Error"};
// Goes between name and message in prototype_toString, and is left out when the message is the
// empty string.
constinit script::Literal kSeparator {": "};

// super(message, id): the base class's constructor, through its method environment.
void constructBase(script::Env env, OxmObject* self, Atom message, Atom id)
{
    // Slot 0 holds the receiver, and the count given to invoke leaves it out: three atoms, but 2
    // arguments. Message and id keep the order of Error's own constructor.
    Atom argv[3] = {self->atom(), message, id};
    // The base is found from the running method's environment, not from the class of 'self'. For
    // an instance of a script subclass of RangeError, going by the object's class would lead back
    // to RangeError's constructor instead of up to Error's.
    env.methodEnv()->vtable()->base()->init()->invoke(2, argv);
}

// The class is looked up through the toplevel of 'env', so an error gets its name from the
// prototype belonging to the toplevel its constructor runs in.
Atom prototypeOf(script::Env env, int32_t classId)
{
    return env.toplevel()->getBuiltinClass(BuiltinClassId(classId))->prototype()->atom();
}

// name = <the class>.prototype.name
void takeNameFromPrototype(script::Env env, OxmObject* self, int32_t classId)
{
    // This is an ordinary property read at construction time, stored in the instance's slot. If
    // script changes the prototype's name, errors made afterwards show the new name, while those
    // already made keep the old one.
    ErrorSlots::set_name(self, script::getProperty(env, prototypeOf(env, classId), E::names::name_public));
}

// <the class>.prototype.name = <its own name>
void nameThePrototype(script::Env env, ClassClosure* cls, const script::Literal& name)
{
    // Must run before the first instance is built, because takeNameFromPrototype reads this
    // property.
    script::setProperty(env, cls->prototype()->atom(), E::names::name_public, script::literal(env, name)->toAtom());
}

// The replacement of "%d": rest[d - 1] for 1 to 6 when rest has it, else "".
String* substitution(script::Env env, char digit, ArrayObject* rest)
{
    // '3' gives index 2. '0' wraps round to a huge unsigned value, which does no harm because the
    // digit range is tested before the index is used.
    uint32_t index = uint32_t(digit - '1');
    // A null 'rest' is ruled out before its length is read. With two rest arguments, "%3" gives
    // index 2, and 2 <= 2 selects the empty string, so a placeholder without an argument vanishes
    // from the text.
    if (digit < '1' || digit > '6' || !rest || rest->getLength() <= index)
        return env.core()->strings().emptyString();
    // Arguments need not be strings: the number 7 is inserted as "7".
    return script::toString(env, rest->getUintProperty(index));
}

} // namespace

// message and name start undefined (their slot defaults) and Object's
// constructor does nothing; then the message as given, the id as an int,
// and the name from Error's prototype.
void ErrorBodies::instanceInit(script::Env env, ErrorObject* self, Atom message, Atom id)
{
    // The message is stored unconverted, so it may be any value. Conversion to text waits until
    // prototype_toString.
    ErrorSlots::set_message(self, message);
    ErrorSlots::set__errorID(self, script::toInt32(env, id));
    // Subclass constructors reach this through constructBase. Those made by QX_NAMED_ERROR then
    // overwrite the name with that of their own prototype.
    takeNameFromPrototype(env, self, E::id);
}

// The prototype's name and message, both enumerable; the generated class
// initializer then installs the hidden toString.
void ErrorBodies::classInit(script::Env env, ErrorClass* self)
{
    Atom prototype = self->prototype()->atom();
    Atom errorText = script::literal(env, kErrorText)->toAtom();
    script::setProperty(env, prototype, E::names::name_public, errorText);
    script::setProperty(env, prototype, E::names::message, errorText);
}

int32_t ErrorBodies::get_errorID(script::Env, ErrorObject* self) { return ErrorSlots::get__errorID(self); }

// The template of 'index' with %1 to %6 replaced by the rest arguments, as
// a new error of 'type' with that message and the index.
Atom ErrorBodies::static_throwError(script::Env env, ErrorClass* self, Atom type, uint32_t index, ArrayObject* rest)
{
    String* message = self->getErrorMessage(int32_t(index));
    // A null template must stop here, since the next steps dereference 'message'.
    script::checkNotNull(env, message ? message->toAtom() : kNullObjectAtom);
    String* text = env.core()->strings().emptyString();
    int32_t length = message->length();
    // 'start' is the first code unit of the template not yet copied to 'text'. Everything before
    // it has been copied or replaced.
    int32_t start = 0;
    // The bound keeps i + 1 readable. A "%" in last place is therefore never taken as a
    // placeholder and is copied with the tail; an empty template skips the loop.
    for (int32_t i = 0; i + 1 < length; ++i) {
        uint32_t c = message->codeUnitAt(i), d = message->codeUnitAt(i + 1);
        // There is no escape form: in "%%1" the first "%" stays and "%1" is replaced. Only one
        // digit is read, so "%10" is "%1" followed by a plain "0". "%0" and "%7" to "%9" also
        // count as placeholders and become empty.
        if (c != '%' || d < '0' || d > '9')
            continue;
        // Copies the plain run before the placeholder. For "Bad %1 at %2" with "x" and 7, the
        // first match is at i = 4: "Bad " and "x" are added and 'start' becomes 6. The second, at
        // i = 10, adds " at " and "7", giving "Bad x at 7".
        text = String::concat(env.core(), text, String::makeSubstring(env.core(), message, start, i));
        text = String::concat(env.core(), text, substitution(env, char(d), rest));
        start = i + 2;
        // Together with the loop's own step this passes the digit. Only the template is scanned,
        // so a "%1" inside an inserted argument stays as it is.
        ++i;
    }
    text = String::concat(env.core(), text, String::makeSubstring(env.core(), message, start, length));
    // 'type' is constructed like any script class, so its own constructor sets message, id and
    // name.
    Atom error = script::construct(env, type, {text->toAtom(), script::toAtom(env, index)});
    // Control leaves by the throw, which is why no value is returned.
    script::throwValue(env, error);
}

// name alone for the message "", else name + ": " + message.
String* ErrorBodies::prototype_toString(script::Env env, Atom self)
{
    // The check has to precede the pointer cast: the slot reads below rely on the object having
    // Error's slots.
    Atom error = script::checkThis(env, self, BuiltinClassId::Error);
    auto* object = atomPointer<OxmObject>(error);
    Atom name = ErrorSlots::get_name(object);
    Atom message = ErrorSlots::get_message(object);
    // Strict equality lets only the empty string through. An undefined or null message goes on to
    // be converted and appended.
    if (script::strictEquals(env, message, env.core()->strings().emptyString()->toAtom()))
        return script::coerceString(env, name);
    // Name "RangeError" and message "bad" give "RangeError: bad".
    String* text = String::concat(env.core(), script::toString(env, name), script::literal(env, kSeparator));
    return String::concat(env.core(), text, script::toString(env, message));
}

// The class token also supplies the script-visible name, so renaming the token changes what
// scripts read. In the constructor the base must run first: it sets the name to that of Error's
// prototype, and the second step replaces it. In the opposite order a RangeError would end up
// named "Error".
#define QX_NAMED_ERROR(C)                                                                                  \
    constinit script::Literal k##C##Name {#C};                                                             \
    void C##Bodies::instanceInit(script::Env env, ErrorObject* self, Atom message, Atom id)              \
    {                                                                                                      \
        constructBase(env, self, message, id);                                                             \
        takeNameFromPrototype(env, self, classes::C::id);                                                  \
    }                                                                                                      \
    void C##Bodies::classInit(script::Env env, ErrorClass* self) { nameThePrototype(env, self, k##C##Name); }

// Each class listed needs its header included above, a constructor taking message and id as atoms,
// and a class initializer that nothing else defines.
QX_NAMED_ERROR(DefinitionError)
QX_NAMED_ERROR(EvalError)
QX_NAMED_ERROR(RangeError)
QX_NAMED_ERROR(ReferenceError)
QX_NAMED_ERROR(SecurityError)
QX_NAMED_ERROR(SyntaxError)
QX_NAMED_ERROR(TypeError)
QX_NAMED_ERROR(URIError)
QX_NAMED_ERROR(VerifyError)
QX_NAMED_ERROR(UninitializedError)
QX_NAMED_ERROR(ArgumentError)

#undef QX_NAMED_ERROR

// The zolvo.errors classes keep Error's name.
#define QX_PACKAGE_ERROR(C)                                                                                \
    void C##Bodies::instanceInit(script::Env env, ErrorObject* self, String* message, int32_t id)        \
    {                                                                                                      \
        constructBase(env, self, script::toAtom(env, message), script::toAtom(env, id));                   \
    }

QX_PACKAGE_ERROR(IOError)
QX_PACKAGE_ERROR(MemoryError)
QX_PACKAGE_ERROR(IllegalOperationError)
QX_PACKAGE_ERROR(EOFError)

#undef QX_PACKAGE_ERROR

} // namespace qorex::scriptblocks::builtin
