// The compiled bodies of the loading contexts, Security's bridge proxy,
// SecurityDomain, ProductManager and Responder.

#include "player/events/EventNatives.h"
#include "player/system/script/ProductManagerNatives.h"
#include "player/system/script/ResponderNatives.h"
#include "player/system/script/SecurityClass.h"
#include "scriptblocks/player/classes/ImageDecodingPolicy.h"
#include "scriptblocks/player/classes/JPEGLoaderContext.h"
#include "scriptblocks/player/classes/LoaderContext.h"
#include "scriptblocks/player/classes/ProductManager.h"
#include "scriptblocks/player/classes/Responder.h"
#include "scriptblocks/player/classes/Security.h"
#include "scriptblocks/player/classes/SecurityDomain.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/aot/AotRuntime.h"
#include "vm/exec/script/ScriptOps.h"

#include <cstring>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

// The proxy's maker stores its values under the four names that follow, and the proxy reads them
// back by the same names, so both must keep using the same literals. This one names the method
// through which the proxy calls the function.
constinit script::Literal kApply {"apply"};
constinit script::Literal kBridgedFunction {"function"};
constinit script::Literal kBridgedReceiver {"receiver"};
constinit script::Literal kInputContext {"inputContext"};
constinit script::Literal kOutputContext {"outputContext"};


// A class of the library by its own name; TypeError 1009 when it cannot be found.
Atom libraryClass(script::Env env, uint32_t name)
{
    Atom cls = script::global(env, name);
    // The test must come before any use of the result, because callers read properties from it or
    // treat it as a class object pointer.
    if (!isObjectAtom(cls) || isNullOrUndefinedAtom(cls))
        env.toplevel()->throwTypeError(kNullReference);
    return cls;
}

// Product names and folders: letters, digits, '-' and '_'.
bool isProductNameCharacter(char16_t unit)
{
    static constexpr char kAllowed[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890-_";
    // Both bounds protect the search. Without the first, the cast to char could drop the high
    // byte, so that 0x0141 would become 0x41 and pass as 'A'. Without the second, a zero unit
    // would pass, because strchr also finds the terminating NUL.
    return unit < 0x80 && unit != 0 && std::strchr(kAllowed, char(unit)) != nullptr;
}

} // namespace

// ---- LoaderContext and JPEGLoaderContext ----

void LoaderContextBodies::instanceInit(script::Env env, OxmObject* self, bool checkPolicyFile,
                                       Atom applicationDomain, SecurityDomainObject* securityDomain)
{
    LoaderContextSlots::set_parameters(self, kNullObjectAtom);
    eb::constructBase(env, self, {});
    LoaderContextSlots::set_checkPolicyFile(self, checkPolicyFile);
    LoaderContextSlots::set_applicationDomain(self, applicationDomain);
    LoaderContextSlots::set_securityDomain(self, securityDomain);
    LoaderContextSlots::set_requestedContentParent(self, nullptr);
    LoaderContextSlots::set_parameters(self, kNullObjectAtom);
    Atom policy = libraryClass(env, classes::ImageDecodingPolicy::names::self);
    // The default is read from the class as an untyped value and must be coerced, because the slot
    // holds a String.
    LoaderContextSlots::set_imageDecodingPolicy(
        self, script::coerceString(env, script::getProperty(env, policy, classes::ImageDecodingPolicy::names::ON_DEMAND)));
    // Application content may not import code by default.
    Atom security = libraryClass(env, classes::Security::names::self);
    // The sandbox type is read through the script property, so it describes the code that is
    // running while the context is built. The result is only a default: script can change it
    // afterwards.
    bool application = script::equals(env, script::getProperty(env, security, classes::Security::names::sandboxType),
                                      script::getProperty(env, security, classes::Security::names::APPLICATION));
    LoaderContextSlots::set_allowCodeImport(self, !application);
}

bool LoaderContextBodies::get_allowLoadBytesCodeExecution(script::Env, OxmObject* self)
{
    // Another name for allowCodeImport with no storage of its own: setting either one to false
    // makes both read false.
    return LoaderContextSlots::get_allowCodeImport(self);
}

void LoaderContextBodies::set_allowLoadBytesCodeExecution(script::Env, OxmObject* self, bool value)
{
    LoaderContextSlots::set_allowCodeImport(self, value);
}

void JPEGLoaderContextBodies::instanceInit(script::Env env, OxmObject* self, double deblockingFilter,
                                           bool checkPolicyFile, Atom applicationDomain,
                                           SecurityDomainObject* securityDomain)
{
    // The base constructor takes script values, so the boolean is boxed and a missing security
    // domain is passed as the null atom. It fills in the shared settings and their defaults; only
    // the filter is stored here, as given and without a range check.
    eb::constructBase(env, self, {script::toAtom(env, checkPolicyFile), applicationDomain, atomOrNull(securityDomain)});
    JPEGLoaderContextSlots::set_deblockingFilter(self, deblockingFilter);
}

// ---- Security ----

// The four values live in the proxy's own scope object; the proxy reads
// them from the last position of its scope chain.
OxmObject* SecurityBodies::static_createSandboxBridgeProxyFunction(script::Env env, SecurityClass*, Atom function,
                                                                   Atom receiver, Atom inputContext,
                                                                   Atom outputContext)
{
    // Each call makes a new holder, so two proxies never share their function, receiver or
    // contexts.
    Atom holder = script::newObject(env);
    script::setProperty(env, holder, kBridgedFunction, function);
    script::setProperty(env, holder, kBridgedReceiver, receiver);
    script::setProperty(env, holder, kInputContext, inputContext);
    script::setProperty(env, holder, kOutputContext, outputContext);
    // The type list and the scope list run in parallel, one entry each. The holder is the only
    // scope added, which puts it last in the chain, where the proxy looks for it.
    Traits* const scopeTypes[1] = {script::instanceTraits(env, BuiltinClassId::Object)};
    const Atom scope[1] = {holder};
    Atom proxy = AotRuntime::newFunction(env.methodEnv(), classes::Security::prototype_sandboxBridgeProxy, scopeTypes,
                                         0, 1, scope);
    return atomPointer<OxmObject>(proxy);
}

// Runs for each call of a proxy. For proxy(a, b), 'args' is [a, b]; its elements are copied into a
// new array on the input context's side, the stored function is called through apply with the
// stored receiver and that array, and the result is copied back to this side.
Atom SecurityBodies::prototype_sandboxBridgeProxy(script::Env env, Atom, ArrayObject* args)
{
    ScopeChain* chain = env.methodEnv()->scope();
    // Counted from the end, since the number of scopes outside the holder depends on where the
    // proxy was created.
    Atom holder = chain->getScope(chain->size() - 1);
    auto* security = atomPointer<SecurityClass>(libraryClass(env, classes::Security::names::self));
    Atom inputContext = script::getProperty(env, holder, kInputContext);
    // Null when the input context is not an object; apply is then called with null in place of the
    // argument array.
    OxmObject* input = security->duplicateSandboxBridgeInputArguments(inputContext, args);
    Atom result = script::callProperty(env, script::getProperty(env, holder, kBridgedFunction), kApply,
                                       {script::getProperty(env, holder, kBridgedReceiver), atomOrNull(input)});
    // The result comes from the function's side, the input context's.
    Atom outputContext = script::getProperty(env, holder, kOutputContext);
    // The output context only decides whether a result is handed back. The function has already
    // run at this point, so its effects remain even when the caller gets null.
    if (!isObjectAtom(outputContext) || isNullOrUndefinedAtom(outputContext))
        return kNullObjectAtom;
    return security->duplicateSandboxBridgeOutputArgument(inputContext, result);
}

void SecurityDomainBodies::instanceInit(script::Env env, SecurityDomainObject* self)
{
    eb::constructBase(env, self, {});
    self->ctor_impl();
}

// ---- ProductManager ----

void ProductManagerBodies::instanceInit(script::Env env, ProductManagerObject* self, String* name, bool shared)
{
    eb::constructBase(env, self, {});
    self->ctor(name, shared);
}

// Each folder's String form, then the file name, each checked and joined
// with "/": an invalid name raises before anything is asked for.
bool ProductManagerBodies::download(script::Env env, ProductManagerObject* self, String* caption, String* fileName,
                                    OxmObject* pathElements)
{
    // Stays null when there is no file name, and the folders are then not looked at. Otherwise
    // folders "a" and "b" with file "c" give "a/b/c", and null path elements give just "c".
    String* path = nullptr;
    if (fileName) {
        OxmCore* core = env.core();
        String* slash = CoreStrings::of(core).newStringUTF8("/");
        path = CoreStrings::of(core).newStringUTF8("");
        uint32_t count = pathElements ? pathElements->getLengthProperty() : 0;
        for (uint32_t i = 0; i < count; ++i) {
            // Converted once, and that same string is both checked and joined. Converting again
            // after the check could run the element's own toString a second time and yield a
            // different text.
            String* folder = script::toString(env, pathElements->getUintProperty(i));
            path = String::concat(core, path, validate(env, self, folder));
            path = String::concat(core, path, slash);
        }
        path = String::concat(core, path, validate(env, self, fileName));
    }
    return self->doDownload(caption, path);
}

// Returns the name unchanged so that download can use it directly in the concatenation. Neither
// '.' nor '/' is an allowed character, so "../x" is refused at its first unit and a single element
// cannot add a folder level.
String* ProductManagerBodies::validate(script::Env env, ProductManagerObject*, String* name)
{
    if (!name)
        env.toplevel()->throwTypeError(kNullReference);
    for (int32_t i = 0; i < name->length(); ++i) {
        if (isProductNameCharacter(name->codeUnitAt(i)))
            continue;
        // The first character outside the set ends the check: the error is built as a script
        // object and thrown as an atom, so script can catch it as an ArgumentError.
        Atom error = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::ArgumentError)->atom(),
                                       {script::toAtom(env, CoreStrings::of(env.core()).newStringUTF8("")), script::toAtom(env, int32_t(0))});
        CoreErrors::of(env.core()).throwAtom(error);
    }
    return name;
}

// ---- Responder ----

void ResponderBodies::instanceInit(script::Env env, ResponderObject* self, OxmObject* result, OxmObject* status)
{
    eb::constructBase(env, self, {});
    // Only the callbacks are set here. The native constructor has already recorded the domain
    // environment and security context, since it runs when the object is created, before this
    // body.
    self->ctor(result, status);
}

} // namespace qorex::scriptblocks::player
