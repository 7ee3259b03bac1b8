/*
 * Gives the event bodies their common steps: calling constructors with argument vectors and
 * building the bracketed text of toString. Constructor calls keep the receiver or class in slot 0
 * and pass a count that leaves it out. Each format overload turns its names into atoms and ends in
 * the one that takes a name array and a count, where the text is put together. Property values are
 * read through public names, so getters defined in script take part.
 */
#include "player/events/bodies/EventBodySupport.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <vector>

namespace coreplayer::eventbodies {

using namespace qorex;

void constructBase(script::Env env, OxmObject* self, std::initializer_list<Atom> args)
{
    // Slot 0 is the receiver and the arguments follow, hence the extra place; the count given to
    // invoke covers the arguments alone.
    std::vector<Atom> argv;
    argv.reserve(args.size() + 1);
    argv.push_back(self->atom());
    argv.insert(argv.end(), args.begin(), args.end());
    // The base is found from the running method's environment, not from self. When self belongs to
    // a deeper subclass, the call therefore still goes one level up from the constructor that is
    // running.
    env.methodEnv()->vtable()->base()->init()->invoke(int32_t(args.size()), argv.data());
}

OxmObject* constructClass(script::Env env, uint32_t className, std::initializer_list<Atom> args)
{
    return atomPointer<OxmObject>(script::construct(env, script::global(env, className), args));
}

OxmObject* cloneAs(script::Env env, OxmObject* self, uint32_t className, std::initializer_list<Atom> more)
{
    Toplevel* top = env.toplevel();
    OxmCore* core = env.core();
    std::vector<Atom> args;
    args.reserve(3 + more.size());
    // The order matters, since these become the first three constructor arguments; a class with
    // further parameters gets them from 'more', in its own order.
    for (const char* name : {"type", "bubbles", "cancelable"})
        args.push_back(top->getPublicProperty(self->atom(), CoreStrings::of(core).internStringLatin1(name)));
    args.insert(args.end(), more.begin(), more.end());
    Atom ctor = script::global(env, className);
    auto* cls = atomPointer<OxmObject>(ctor);
    // With one value in 'more', as for a text event, args holds 4 atoms and argv 5, while the
    // count passed to construct stays 4.
    std::vector<Atom> argv(args.size() + 1);
    argv[0] = ctor;
    std::copy(args.begin(), args.end(), argv.begin() + 1);
    return atomPointer<OxmObject>(cls->construct(int32_t(args.size()), argv.data()));
}

String* format(script::Env env, OxmObject* self, String* className, const Atom* names, uint32_t count)
{
    OxmCore* core = env.core();
    Toplevel* top = env.toplevel();
    String* quote = CoreStrings::of(core).newStringLatin1("\"");
    // A null class name is written as the word null.
    String* out = String::concat(core, CoreStrings::of(core).newStringLatin1("["), className ? className : CoreStrings::of(core).newStringLatin1("null"));
    for (uint32_t i = 0; i < count; ++i) {
        String* name = script::toString(env, names[i]);
        // The value is looked up afresh for each name, so a getter runs once per mention and its
        // errors reach the caller.
        Atom value = top->getPublicProperty(self->atom(), CoreStrings::of(core).internString(name));
        out = String::append(core, out, CoreStrings::of(core).newStringLatin1(" "));
        out = String::append(core, out, name);
        out = String::append(core, out, CoreStrings::of(core).newStringLatin1("="));
        // Only strings get quotes, which tells the string "true" from the boolean: [Event
        // type="click" bubbles=false]. Quotes inside the value are not escaped.
        if (isStringAtom(value)) {
            out = String::append(core, out, quote);
            out = String::append(core, out, atomPointer<String>(value));
            out = String::append(core, out, quote);
        } else {
            out = String::append(core, out, script::toString(env, value));
        }
    }
    return String::append(core, out, CoreStrings::of(core).newStringLatin1("]"));
}

String* format(script::Env env, OxmObject* self, const char* className, std::initializer_list<const char*> names)
{
    OxmCore* core = env.core();
    std::vector<Atom> atoms;
    atoms.reserve(names.size());
    for (const char* name : names)
        atoms.push_back(CoreStrings::of(core).internStringLatin1(name)->toAtom());
    return format(env, self, CoreStrings::of(core).newStringLatin1(className), atoms.data(), uint32_t(atoms.size()));
}

String* formatEvent(script::Env env, OxmObject* self, const char* className, std::initializer_list<const char*> more)
{
    OxmCore* core = env.core();
    std::vector<Atom> atoms;
    atoms.reserve(4 + more.size());
    // These four come first whatever 'more' holds, so the text of each event class starts alike.
    for (const char* name : {"type", "bubbles", "cancelable", "eventPhase"})
        atoms.push_back(CoreStrings::of(core).internStringLatin1(name)->toAtom());
    for (const char* name : more)
        atoms.push_back(CoreStrings::of(core).internStringLatin1(name)->toAtom());
    return format(env, self, CoreStrings::of(core).newStringLatin1(className), atoms.data(), uint32_t(atoms.size()));
}

String* format(script::Env env, OxmObject* self, String* className, ArrayObject* names)
{
    std::vector<Atom> atoms;
    // A null array counts as empty and gives just the bracketed class name.
    uint32_t count = names ? names->getLength() : 0;
    atoms.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        atoms.push_back(names->getUintProperty(i));
    return format(env, self, className, atoms.data(), count);
}

} // namespace coreplayer::eventbodies
