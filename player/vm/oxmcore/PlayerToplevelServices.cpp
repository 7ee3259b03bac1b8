// The services of PlayerToplevel that player natives call: the running
// code's context, argument checks, enumeration tables, lookups by name and
// the security errors.

#include "player/vm/toplevel/PlayerToplevel.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <cstdio>
#include <cstring>

namespace coreplayer {

using namespace qorex;

namespace {

// The blend-mode names are constant strings 243-258 in code order.
constexpr int32_t kFirstBlendMode = 243;
// Codes run from 0 to 15; mode 3, for example, is constant string 243 + 3 = 246.
constexpr int32_t kBlendModeCount = 16;

String* text(OxmCore* core, const char* s) { return core->strings().newStringUTF8(s); }

} // namespace

// ---- Running code ----

void PlayerToplevel::throwNoSecurityContext() { throwErrorOfClass(BuiltinClassId::SecurityError, kNoSecurityContext); }

void PlayerToplevel::throwUnsupportedError() { throwIllegalOperationError(kNotInThisContext); }

// For natives that need calling code: with no code context on the stack it throws a SecurityError,
// so the conversion below does not see null.
PlayerCodeContext* PlayerToplevel::currentCodeContext()
{
    CodeContext* context = core()->findCodeContext();
    if (!context)
        throwNoSecurityContext();
    return PlayerCodeContext::from(context);
}

ScriptMovie* PlayerToplevel::currentScriptPlayer() { return currentCodeContext()->movie(); }

DomainEnv* PlayerToplevel::currentDomainEnvironment() { return currentCodeContext()->domainEnv(); }

// Unlike currentDomainEnvironment, this does not throw when no code is running but falls back to
// the base toplevel's answer.
DomainEnv* PlayerToplevel::currentDomainEnv()
{
    CodeContext* context = core()->findCodeContext();
    return context ? PlayerCodeContext::from(context)->domainEnv() : Toplevel::currentDomainEnv();
}

// ---- Argument checks ----

void PlayerToplevel::checkNullArgument(Atom value, const char* name)
{
    if (isNullOrUndefinedAtom(value))
        throwNullArgumentError(name);
}

void PlayerToplevel::checkNonNegativeArgument(int32_t value, const char* name)
{
    if (value < 0)
        throwRangeError(kNegativeParameter, text(core(), name), core()->intToString(value));
}

// Checks the lower bound only; extra arguments pass.
void PlayerToplevel::checkArgumentCount(int32_t received, int32_t expected)
{
    if (received < expected)
        throwArgumentError(kTooFewArguments, core()->intToString(received), core()->intToString(expected));
}

// The table ends at an entry with a null name. A null string is reported as a null argument, an
// unknown one as a value that is not accepted; name is the parameter's name in both messages.
int32_t PlayerToplevel::enumStringToInt(const EnumName* table, const char* name, String* value)
{
    if (!value)
        throwNullArgumentError(name);
    for (const EnumName* e = table; e->name; ++e)
        if (String::equalsLatin1(value, e->name, int32_t(std::strlen(e->name))))
            return e->value;
    throwArgumentError(kNotAcceptedValue, text(core(), name));
}

String* PlayerToplevel::enumIntToString(const EnumName* table, const char* name, int32_t value)
{
    // The first entry with the value wins, so where two names share a value the earlier one is
    // returned.
    for (const EnumName* e = table; e->name; ++e)
        if (e->value == value)
            return text(core(), e->name);
    throwArgumentError(kNotAcceptedValue, text(core(), name));
}

int32_t PlayerToplevel::enumConstantToInt(const EnumConstant* table, const char* name, String* value)
{
    if (!value)
        throwNullArgumentError(name);
    // Interning makes equal strings the same object, so the loop can compare pointers with the
    // constant strings. Index 0 ends the table and cannot stand for a name.
    String* interned = core()->strings().internString(value);
    for (const EnumConstant* e = table; e->constantIndex; ++e)
        if (playerCore()->constantString(e->constantIndex) == interned)
            return e->value;
    throwArgumentError(kNotAcceptedValue, text(core(), name));
}

int32_t PlayerToplevel::blendModeFromString(String* value)
{
    // Null is not reported as a null argument here: it matches no mode and ends in the same error
    // as an unknown name.
    String* interned = value ? core()->strings().internString(value) : nullptr;
    for (int32_t mode = 0; mode < kBlendModeCount; ++mode)
        if (interned && playerCore()->constantString(kFirstBlendMode + mode) == interned)
            return mode;
    throwArgumentError(kNotAcceptedValue, text(core(), "blendMode"));
}

ArrayObject* PlayerToplevel::arrayOrNull(Atom value)
{
    return OxmCore::isObjectOfBuiltinType(value, BuiltinType::Array) ? atomPointer<ArrayObject>(value) : nullptr;
}

void PlayerToplevel::numbersFromArray(Atom value, float* out, uint32_t count)
{
    ArrayObject* array = arrayOrNull(value);
    if (!array)
        throwArgumentError(kIncorrectType, text(core(), "0"), text(core(), "Array"));
    uint32_t length = array->getLength();
    // Exactly count floats are written. With count 6 and an array of length 4, out[4] and out[5]
    // become 0; elements past count are ignored.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = i < length ? float(core()->atomToNumber(array->getUintProperty(i))) : 0.0f;
}

String* PlayerToplevel::textOfValue(Atom value)
{
    // The hook gives null for an object that has no XML text, and the ordinary string conversion
    // then applies.
    if (isObjectAtom(value))
        if (String* xml = core()->hooks().xmlToXMLString(value))
            return xml;
    return core()->atomToString(value);
}

// ---- Definitions and classes by name ----

Multiname PlayerToplevel::parseQualifiedName(String* name)
{
    OxmCore* c = core();
    // The last "::" is preferred to the last dot, so "a.b::C" splits at 3 and its local name
    // starts at 5. "zolvo.display.Sprite" has no "::"; it splits at the dot at 13 into
    // "zolvo.display" and "Sprite".
    int32_t split = String::lastIndexOfString(name, c->strings().internConstantString("::"), name->length());
    int32_t skip = 2;
    if (split < 0) {
        split = String::lastIndexOfString(name, c->strings().internConstantString("."), name->length());
        skip = 1;
    }
    // A name without a qualifier is looked up in the public namespace of the highest API version.
    if (split < 0)
        return Multiname(c->namespaces().getPublicNamespace(kMaxApiVersion), c->strings().internString(name), true);
    // Both parts are interned because names are matched by pointer, as in the class search of
    // findClass.
    String* uri = c->strings().internSubstring(name, 0, split);
    String* local = c->strings().internSubstring(name, split + skip, name->length());
    Namespace* ns = c->namespaces().internNamespace(c->namespaces().newNamespace(uri, NamespaceKind::Public, c->currentApiVersion()));
    return Multiname(ns, local, true);
}

// A null environment gives null, which lookupName turns into its own ReferenceError; a name that
// no script defines throws here.
OxmObject* PlayerToplevel::findDefinitionScript(DomainEnv* env, const Multiname& name)
{
    if (!env)
        return nullptr;
    ScriptEnv* script = playerCore()->builtins()->domains().findScriptEnvByMultiname(env, name);
    if (!script)
        throwReferenceError(kUndefinedVariable, name);
    return script->initGlobal();
}

Atom PlayerToplevel::lookupName(DomainEnv* env, String* name)
{
    OxmCore* c = core();
    int32_t length = name->length();
    // "…Vector.<T>": the base up to "Vector", the argument between "<" and the final ">".
    if (length > 9 && name->codeUnitAt(length - 1) == '>') {
        // The first "Vector.<" is the outermost, and the recursion handles nesting.
        // "Vector.<Vector.<int>>" has length 21, so the argument is characters 8 to 19,
        // "Vector.<int>", whose own argument is then "int".
        int32_t b = String::indexOfLatin1(name, "Vector.<", 8, 0, length);
        if (b >= 0) {
            // A bare "Vector" is the builtin class; with a prefix, the text up to b + 6, the end
            // of the word "Vector", is looked up as an ordinary name.
            Atom base = b == 0 ? getBuiltinClass(BuiltinClassId::Vector)->atom()
                               : lookupName(env, String::makeSubstring(c, name, 0, b + 6));
            Atom argument = lookupName(env, String::makeSubstring(c, name, b + 8, length - 1));
            // The base comes first and is not part of the count of 1 passed below.
            Atom argv[2] = {base, argument};
            return ExecHelpers::applyTypeArguments(this, base, 1, argv);
        }
    }
    // Otherwise the property of the name on the global object that defines it.
    Multiname parsed = parseQualifiedName(name);
    OxmObject* global = findDefinitionScript(env, parsed);
    if (!global)
        throwErrorOfClass(BuiltinClassId::ReferenceError, kDefinitionNotFound, name);
    // For a class whose slot is still empty, this read can be what makes it, through
    // fillClassSlot.
    return getProperty(global->atom(), parsed, global->vtable());
}

// Checks both inputs before lookupName, which reads the name's length at once. The two failures
// differ: a null name is an ArgumentError, a null environment a ReferenceError.
Atom PlayerToplevel::getDefinitionFromName(DomainEnv* env, String* name)
{
    if (!name)
        throwArgumentError(kNullNamedArgument, text(core(), "name"));
    if (!env)
        throwErrorOfClass(BuiltinClassId::ReferenceError, kDefinitionNotFound, name);
    return lookupName(env, name);
}

Atom PlayerToplevel::getDefinitionInCurrentDomain(String* name)
{
    // With no code running the answer is a null atom, not an error; a missing definition still
    // throws.
    CodeContext* context = core()->findCodeContext();
    if (!context)
        return kNullObjectAtom;
    return getDefinitionFromName(PlayerCodeContext::from(context)->domainEnv(), name);
}

ClassClosure* PlayerToplevel::getClassForTypeName(DomainEnv* env, String* name)
{
    return classOfDefinition(getDefinitionFromName(env, name), name);
}

ClassClosure* PlayerToplevel::classOfDefinition(Atom definition, String* name)
{
    // A class object is recognised by its traits having instance traits. The test must come before
    // the cast, since a definition can also be a function or a plain value, and those end in the
    // ReferenceError.
    Traits* type = isObjectAtom(definition) ? atomPointer<OxmObject>(definition)->traits() : nullptr;
    if (!type || !type->instanceTraits())
        throwErrorOfClass(BuiltinClassId::ReferenceError, kClassNotFound, name);
    return atomPointer<ClassClosure>(definition);
}

ClassClosure* PlayerToplevel::getClassByName(String* name) { return getClassForTypeName(currentDomainEnvironment(), name); }

// Every script exception of the lookup counts as not found, including one thrown by code that the
// lookup runs. found may be null and is written on success only, so callers set a default first.
bool PlayerToplevel::hasDefinition(DomainEnv* env, String* name, Atom* found)
{
    OxmCore* c = core();
    ExceptionFrame frame(c);
    try {
        const Atom definition = getDefinitionFromName(env, name);
        if (found)
            *found = definition;
        return true;
    } catch (const ScriptException&) {
        // The exception ends here; the caller's own frame does not see it.
        frame.beginCatch();
        return false;
    }
}

// ---- Security errors ----

namespace {

// The protocol named in the port error: by the URL's scheme, letters compared without case.
const char* protocolOf(String* url)
{
    if (url && String::matchesAtIgnoringCase(url, "http:", 5, 0))
        return "http";
    if (url && String::matchesAtIgnoringCase(url, "https:", 6, 0))
        return "https";
    if (url && String::matchesAtIgnoringCase(url, "ftp:", 4, 0))
        return "ftp";
    return "<unknown>";
}

// The port of "scheme://host:port/...", 0 when the URL names none.
int32_t portOf(String* url)
{
    if (!url)
        return 0;
    int32_t length = url->length();
    int32_t start = String::indexOfLatin1(url, "://", 3, 0, length);
    // Without "://" the scan starts at the beginning of the text.
    start = start < 0 ? 0 : start + 3;
    int32_t end = start;
    // The host part ends at the first slash, question mark or hash, so a colon in the path or
    // query is not taken for a port.
    while (end < length && url->codeUnitAt(end) != '/' && url->codeUnitAt(end) != '?' && url->codeUnitAt(end) != '#')
        ++end;
    int32_t colon = -1;
    for (int32_t i = start; i < end; ++i)
        if (url->codeUnitAt(i) == ':')
            colon = i;
    if (colon < 0)
        return 0;
    int32_t port = 0;
    for (int32_t i = colon + 1; i < end; ++i) {
        char16_t u = url->codeUnitAt(i);
        // The size is tested before the multiplication, so the value stays at or below 655359 and
        // cannot overflow. A character that is no digit makes the result 0.
        if (u < '0' || u > '9' || port > 65535)
            return 0;
        port = port * 10 + (u - '0');
    }
    return port;
}

} // namespace

// Each case hands its message the texts in the order that message needs, so url1 and url2 change
// places between cases. None and Unused return without throwing, so a caller must be ready to go
// on.
void PlayerToplevel::throwSecurityError(SecurityViolation kind, String* name, String* url1, String* url2)
{
    OxmCore* c = core();
    // Messages with fewer than three texts leave the rest null.
    auto raise = [&](int32_t id, String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr) {
        throwErrorOfClass(BuiltinClassId::SecurityError, id, a1, a2, a3);
    };
    switch (kind) {
    case SecurityViolation::None:
    case SecurityViolation::Unused: return;
    case SecurityViolation::Access: return raise(kSandboxAccessRefused, name, url1, url2);
    case SecurityViolation::PolicyFileNotChecked: return raise(kPolicyFileNotChecked, name, url1, url2);
    case SecurityViolation::NoPolicyFile: return raise(kNoPolicyFile, name, url1, url2);
    case SecurityViolation::LocalResource: return raise(kLocalResourceRefused, url1, url2);
    case SecurityViolation::LocalWithFilesystem: return raise(kLocalFileToInternet, url1, url2);
    case SecurityViolation::ForbiddenProtocol: return raise(kForbiddenProtocol, url2);
    // The player's networking mode: no setting narrows it yet.
    case SecurityViolation::AllowNetworking: return raise(kNetworkingRefused, url1, name, text(c, "all"));
    // Port and protocol both come from url2; a URL that names no port shows 0, an unlisted scheme
    // "<unknown>".
    case SecurityViolation::Port: return raise(kPortRefused, c->intToString(portOf(url2)), text(c, protocolOf(url2)), url1);
    case SecurityViolation::BrowserScripting: return raise(kBrowserScriptingRefused, name, url2, url1);
    case SecurityViolation::UserInteraction: return raise(kUserActionOnly);
    }
}

} // namespace coreplayer
