// ExternalInterface's compiled half: call and addCallback, the call from
// the host (_callIn), and the encoders: script values to host-script text
// (_toJS), to XML text (_toXML) and XML back to values (_toAS).
//
// The encoders recurse through the values they encode: each checks the
// native stack on entry, so a value that contains itself ends in the
// stack-overflow error, and each loop over elements polls for interrupts.
//
// addCallback hands the closure itself to _addCallback; the record runs
// _callIn with it, which is what the wrapper function the script side
// would make does.

#include "services/host/ExternalInterfaceNatives.h"
#include "scriptblocks/player/classes/ExternalInterface.h"
#include "scriptblocks/player/ids/CapabilitiesIds.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

#include <cstdint>
#include <cstring>

namespace qorex::scriptblocks::player {

namespace {

using Bodies = ExternalInterfaceBodies;
using Statics = ExternalInterfaceStaticSlots;

constexpr int32_t kNotAvailable = 2067;

constinit script::Literal kName {"name"};
constinit script::Literal kChildren {"children"};
constinit script::Literal kChild {"child"};
constinit script::Literal kAttribute {"attribute"};
constinit script::Literal kLength {"length"};
constinit script::Literal kHasOwnProperty {"hasOwnProperty"};
constinit script::Literal kApply {"apply"};
constinit script::Literal kTime {"time"};
constinit script::Literal kVersion {"version"};
constinit script::Literal kIgnoreWhitespace {"ignoreWhitespace"};
constinit script::Literal kArguments {"arguments"};
constinit script::Literal kReturnType {"returntype"};
constinit script::Literal kProperty {"property"};
constinit script::Literal kId {"id"};

// Properties by a name made at run time (dynamic names are interned first).
Atom getNamed(script::Env env, Atom object, String* name)
{
    return env.toplevel()->getPublicProperty(object, CoreStrings::of(env.core()).internString(name));
}
void setNamed(script::Env env, Atom object, String* name, Atom value)
{
    env.toplevel()->setPublicProperty(object, CoreStrings::of(env.core()).internString(name), value);
}

String* text(script::Env env, const char* s) { return CoreStrings::of(env.core()).newStringUTF8(s); }
String* cat(script::Env env, String* a, String* b) { return String::concat(env.core(), a, b); }
String* cat(script::Env env, String* a, const char* b) { return cat(env, a, text(env, b)); }
Atom atomOf(String* s) { return s ? s->toAtom() : kNullObjectAtom; }
bool marshalls(ExternalInterfaceClass* self) { return Statics::get_marshallExceptions(self); }

Atom builtinClass(script::Env env, BuiltinClassId id) { return env.toplevel()->getBuiltinClass(id)->atom(); }

bool typeNamed(script::Env env, Atom value, const char* name) { return String::equalsLatin1(script::typeOf(env, value), name, int32_t(strlen(name))); }

// The elements of an XMLList (or of one XML value), by index.
uint32_t listLength(script::Env env, Atom list) { return script::toUint32(env, script::callProperty(env, list, kLength)); }
Atom listItem(Atom list, uint32_t i) { return atomPointer<OxmObject>(list)->getUintProperty(i); }

// XML(text) with ignoreWhitespace set to 'ignore' meanwhile.
Atom parseXML(script::Env env, Atom source, bool ignore)
{
    const Atom xml = builtinClass(env, BuiltinClassId::XML);
    const Atom saved = script::getProperty(env, xml, kIgnoreWhitespace);
    script::setProperty(env, xml, kIgnoreWhitespace, script::toAtom(env, ignore));
    Atom parsed = kNullObjectAtom;
    script::tryCatch(env, [&] { parsed = script::callFunction(env, xml, kNullObjectAtom, {source}); },
                     {script::CatchClause(script::CatchClause::kCatchAll, [&](Atom e) {
                         script::setProperty(env, xml, kIgnoreWhitespace, saved);
                         script::throwValue(env, e);
                     })});
    script::setProperty(env, xml, kIgnoreWhitespace, saved);
    return parsed;
}

// Whether the player's version text has a second field above 9 (its
// fields split at spaces and commas).
bool keepsWhitespace(script::Env env)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    const Atom capabilities = top->playerClass(classes::Capabilities::id)->atom();
    String* version = script::toString(env, script::getProperty(env, capabilities, kVersion));
    int32_t field = 0;
    int32_t start = 0;
    for (int32_t i = 0; i <= version->length(); ++i) {
        if (i < version->length() && version->codeUnitAt(i) != u' ' && version->codeUnitAt(i) != u',')
            continue;
        if (field == 1)
            return script::toNumber(env, String::makeSubstring(env.core(), version, start, i)->toAtom()) > 9;
        ++field;
        start = i + 1;
    }
    return false;
}

} // namespace

// ---- call and addCallback ----

Atom Bodies::static_call(script::Env env, ExternalInterfaceClass* self, String* functionName, ArrayObject* arguments)
{
    if (!self->get_available())
        env.toplevel()->throwError(kNotAvailable);
    self->_initJS();
    String* id = self->get_activeX() ? self->get_objectID() : nullptr;
    const bool withId = id && !id->isEmpty();
    const bool marshall = marshalls(self);
    String* script = text(env, "try { ");
    if (withId)
        script = cat(env, cat(env, cat(env, script, "document.getElementById(\""), id), "\").SetReturnValue(");
    script = cat(env, cat(env, cat(env, script, "__zolvo__toXML("), functionName), "(");
    auto* args = static_cast<OxmObject*>(arguments);
    const uint32_t count = args ? args->getLengthProperty() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (i)
            script = cat(env, script, ",");
        script = cat(env, script, static__toJS(env, self, args->getUintProperty(i)));
    }
    script = cat(env, script, ")) ");
    if (withId)
        script = cat(env, script, ")");
    script = cat(env, script, "; } catch (e) { ");
    if (withId) {
        script = cat(env, cat(env, cat(env, script, "document.getElementById(\""), id),
                     marshall ? "\").SetReturnValue(\"<exception>\" + e + \"</exception>\");"
                              : "\").SetReturnValue(\"<undefined/>\");");
    } else {
        script = cat(env, script, marshall ? "\"<exception>\" + e + \"</exception>\";" : "\"<undefined/>\";");
    }
    script = cat(env, script, " }");
    String* result = self->_evalJS(script);
    if (!result) {
        String* invoke = cat(env, cat(env, text(env, "<invoke name=\""), functionName), "\" returntype=\"xml\">");
        invoke = cat(env, cat(env, invoke, static__argumentsToXML(env, self, arguments)), "</invoke>");
        result = self->_callOut(invoke);
    }
    if (!result)
        return kNullObjectAtom;
    const Atom xml = builtinClass(env, BuiltinClassId::XML);
    const bool ignore = keepsWhitespace(env) ? false : script::toBoolean(env, script::getProperty(env, xml, kIgnoreWhitespace));
    return static__toAS(env, self, parseXML(env, result->toAtom(), ignore));
}

void Bodies::static_addCallback(script::Env env, ExternalInterfaceClass* self, String* functionName, OxmObject* closure)
{
    if (!self->get_available())
        env.toplevel()->throwError(kNotAvailable);
    self->_initJS();
    self->_addCallback(functionName, closure, closure == nullptr);
}

String* Bodies::static__callIn(script::Env env, ExternalInterfaceClass* self, OxmObject* closure, String* request, OxmObject* args)
{
    const Atom fn = closure ? closure->atom() : kNullObjectAtom;
    Atom result = kUndefinedAtom;
    auto failed = [&](Atom e) {
        if (!marshalls(self))
            script::throwValue(env, e);
        result = e;
    };
    if (args) {
        script::tryCatch(env, [&] { result = script::callProperty(env, fn, kApply, {kNullObjectAtom, args->atom()}); },
                         {script::CatchClause(script::CatchClause::kCatchAll, failed)});
        return static__toJS(env, self, result);
    }
    Atom document = kNullObjectAtom;
    script::tryCatch(env,
                     [&] {
                         document = parseXML(env, atomOf(request), false);
                         const Atom values = static__argumentsToAS(env, self, script::callProperty(env, document, kChild, {script::literal(env, kArguments)->toAtom()}))->atom();
                         result = script::callProperty(env, fn, kApply, {kNullObjectAtom, values});
                     },
                     {script::CatchClause(script::CatchClause::kCatchAll, failed)});
    script::checkNotNull(env, document);
    const Atom returnType = script::callProperty(env, document, kAttribute, {script::literal(env, kReturnType)->toAtom()});
    if (String::equalsLatin1(script::toString(env, returnType), "javascript", 10))
        return static__toJS(env, self, result);
    return static__toXML(env, self, result);
}

// ---- Values to host-script text ----

String* Bodies::static__toJS(script::Env env, ExternalInterfaceClass* self, Atom value)
{
    script::checkNativeStack(env);
    if (marshalls(self) && script::isType(env, value, BuiltinClassId::Error))
        return cat(env, text(env, "throw "), self->_quotedStringFromError(atomPointer<OxmObject>(value)));
    if (isStringAtom(value))
        return self->_quotedStringFromString(atomPointer<String>(value));
    if (value == kNullObjectAtom)
        return text(env, "null");
    if (script::isType(env, value, BuiltinClassId::Date))
        return cat(env, cat(env, text(env, "new Date ("), script::toString(env, script::getProperty(env, value, kTime))), ")");
    if (typeNamed(env, value, "object")) {
        if (script::isType(env, value, BuiltinClassId::Array))
            return static__arrayToJS(env, self, atomPointer<OxmObject>(value));
        return static__objectToJS(env, self, value);
    }
    return script::toString(env, value);
}

String* Bodies::static__arrayToJS(script::Env env, ExternalInterfaceClass* self, OxmObject* value)
{
    script::checkNativeStack(env);
    OxmObject* array = value;
    script::checkNotNull(env, array ? array->atom() : kNullObjectAtom);
    String* out = text(env, "[");
    for (uint32_t i = 0, n = array->getLengthProperty(); i < n; ++i) {
        if (i)
            out = cat(env, out, ",");
        out = cat(env, out, static__toJS(env, self, array->getUintProperty(i)));
        script::pollInterrupts(env);
    }
    return cat(env, out, "]");
}

String* Bodies::static__objectToJS(script::Env env, ExternalInterfaceClass* self, Atom value)
{
    script::checkNativeStack(env);
    OxmObject* names = self->_getPropNames(value);
    String* out = text(env, "({");
    for (uint32_t i = 0, n = names->getLengthProperty(); i < n; ++i) {
        String* name = script::toString(env, names->getUintProperty(i));
        if (i)
            out = cat(env, out, ",");
        out = cat(env, cat(env, cat(env, out, name), ":"),
                  static__toJS(env, self, getNamed(env, value, name)));
        script::pollInterrupts(env);
    }
    return cat(env, out, "})");
}

// ---- Values to XML text ----

String* Bodies::static__toXML(script::Env env, ExternalInterfaceClass* self, Atom value)
{
    script::checkNativeStack(env);
    if (typeNamed(env, value, "string"))
        return cat(env, cat(env, text(env, "<string>"), static__escapeXML(env, self, atomPointer<String>(value))), "</string>");
    if (typeNamed(env, value, "undefined"))
        return text(env, "<undefined/>");
    if (typeNamed(env, value, "number"))
        return cat(env, cat(env, text(env, "<number>"), script::toString(env, value)), "</number>");
    if (value == kNullObjectAtom)
        return text(env, "<null/>");
    if (typeNamed(env, value, "boolean"))
        return text(env, value == kTrueAtom ? "<true/>" : "<false/>");
    if (script::toBoolean(env, script::callProperty(env, value, kHasOwnProperty, {script::literal(env, kLength)->toAtom()})))
        return static__arrayToXML(env, self, value);
    if (script::isType(env, value, BuiltinClassId::Date))
        return cat(env, cat(env, text(env, "<date>"), script::toString(env, script::getProperty(env, value, kTime))), "</date>");
    if (marshalls(self) && script::isType(env, value, BuiltinClassId::Error))
        return cat(env, cat(env, text(env, "<exception>"), script::toString(env, value)), "</exception>");
    if (typeNamed(env, value, "object"))
        return static__objectToXML(env, self, value);
    return text(env, "<null/>");
}

String* Bodies::static__arrayToXML(script::Env env, ExternalInterfaceClass* self, Atom obj)
{
    script::checkNativeStack(env);
    String* out = text(env, "<array>");
    for (uint32_t i = 0, n = script::toUint32(env, script::getProperty(env, obj, kLength)); i < n; ++i) {
        const Atom index = script::toAtom(env, i);
        out = cat(env, cat(env, cat(env, out, "<property id=\""), script::toString(env, index)), "\">");
        out = cat(env, cat(env, out, static__toXML(env, self, getNamed(env, obj, script::toString(env, index)))), "</property>");
        script::pollInterrupts(env);
    }
    return cat(env, out, "</array>");
}

String* Bodies::static__argumentsToXML(script::Env env, ExternalInterfaceClass* self, OxmObject* obj)
{
    OxmObject* array = obj;
    String* out = text(env, "<arguments>");
    for (uint32_t i = 0, n = array ? array->getLengthProperty() : 0; i < n; ++i) {
        out = cat(env, out, static__toXML(env, self, array->getUintProperty(i)));
        script::pollInterrupts(env);
    }
    return cat(env, out, "</arguments>");
}

String* Bodies::static__objectToXML(script::Env env, ExternalInterfaceClass* self, Atom obj)
{
    script::checkNativeStack(env);
    String* out = text(env, "<object>");
    if (isObjectAtom(obj)) {
        OxmObject* object = atomPointer<OxmObject>(obj);
        for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
            String* name = script::toString(env, object->nextName(i));
            out = cat(env, cat(env, cat(env, out, "<property id=\""), name), "\">");
            out = cat(env, cat(env, out, static__toXML(env, self, getNamed(env, obj, name))), "</property>");
            script::pollInterrupts(env);
        }
    }
    return cat(env, out, "</object>");
}

String* Bodies::static__escapeXML(script::Env env, ExternalInterfaceClass*, String* s)
{
    script::checkNotNull(env, atomOf(s));
    String* out = CoreStrings::of(env.core()).emptyString();
    int32_t start = 0;
    for (int32_t i = 0; i < s->length(); ++i) {
        const char* entity = nullptr;
        switch (s->codeUnitAt(i)) {
        case u'&': entity = "&amp;"; break;
        case u'<': entity = "&lt;"; break;
        case u'>': entity = "&gt;"; break;
        case u'"': entity = "&quot;"; break;
        case u'\'': entity = "&apos;"; break;
        default: continue;
        }
        out = cat(env, cat(env, out, String::makeSubstring(env.core(), s, start, i)), entity);
        start = i + 1;
    }
    return cat(env, out, String::makeSubstring(env.core(), s, start, s->length()));
}

// ---- XML to values ----

Atom Bodies::static__toAS(script::Env env, ExternalInterfaceClass* self, Atom obj)
{
    script::checkNativeStack(env);
    script::checkNotNull(env, obj);
    String* name = script::toString(env, script::callProperty(env, obj, kName));
    auto is = [&](const char* n) { return String::equalsLatin1(name, n, int32_t(strlen(n))); };
    auto children = [&] { return script::callProperty(env, obj, kChildren); };
    if (is("number"))
        return script::toAtom(env, script::toNumber(env, children()));
    if (is("string"))
        return script::toString(env, children())->toAtom();
    if (is("false"))
        return kFalseAtom;
    if (is("true"))
        return kTrueAtom;
    if (is("null"))
        return kNullObjectAtom;
    if (is("undefined"))
        return kUndefinedAtom;
    if (is("date"))
        return script::construct(env, builtinClass(env, BuiltinClassId::Date), {script::toAtom(env, script::toNumber(env, children()))});
    if (is("object"))
        return static__objectToAS(env, self, obj);
    if (is("array"))
        return static__arrayToAS(env, self, obj)->atom();
    if (is("class")) {
        auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
        return top->getDefinitionFromName(top->currentDomainEnvironment(), script::toString(env, children()));
    }
    if (is("exception") && marshalls(self))
        script::throwValue(env, script::construct(env, builtinClass(env, BuiltinClassId::Error), {script::toString(env, children())->toAtom()}));
    return kUndefinedAtom;
}

Atom Bodies::static__objectToAS(script::Env env, ExternalInterfaceClass* self, Atom obj)
{
    script::checkNativeStack(env);
    const Atom out = script::newObject(env);
    const Atom properties = script::callProperty(env, obj, kChild, {script::literal(env, kProperty)->toAtom()});
    for (uint32_t i = 0, n = listLength(env, properties); i < n; ++i) {
        const Atom child = listItem(properties, i);
        String* id = script::toString(env, script::callProperty(env, child, kAttribute, {script::literal(env, kId)->toAtom()}));
        setNamed(env, out, id, static__toAS(env, self, script::callProperty(env, child, kChildren)));
        script::pollInterrupts(env);
    }
    return out;
}

OxmObject* Bodies::static__arrayToAS(script::Env env, ExternalInterfaceClass* self, Atom obj)
{
    script::checkNativeStack(env);
    const Atom out = script::newArray(env);
    const Atom items = script::callProperty(env, obj, kChildren);
    for (uint32_t i = 0, n = listLength(env, items); i < n; ++i) {
        const Atom child = listItem(items, i);
        String* id = script::toString(env, script::callProperty(env, child, kAttribute, {script::literal(env, kId)->toAtom()}));
        setNamed(env, out, id, static__toAS(env, self, script::callProperty(env, child, kChildren)));
        script::pollInterrupts(env);
    }
    return atomPointer<OxmObject>(out);
}

OxmObject* Bodies::static__argumentsToAS(script::Env env, ExternalInterfaceClass* self, Atom obj)
{
    script::checkNativeStack(env);
    OxmObject* out = atomPointer<OxmObject>(script::newArray(env));
    const Atom items = script::callProperty(env, obj, kChildren);
    for (uint32_t i = 0, n = listLength(env, items); i < n; ++i) {
        out->setUintProperty(i, static__toAS(env, self, listItem(items, i)));
        script::pollInterrupts(env);
    }
    return out;
}

} // namespace qorex::scriptblocks::player
