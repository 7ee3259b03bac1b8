#include "services/host/ExternalInterfaceNatives.h"

#include "services/host/HostText.h"

#include "gc/roots/GCRoot.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <memory>
#include <optional>
#include <vector>

namespace qorex {

using coreplayer::CorePlayer;
using coreplayer::CTPlayer;
using coreplayer::PlayerOxmCore;
using coreplayer::PlayerToplevel;
using coreplayer::SecurityContext;

bool usesStrictExternalQuoting(int32_t contentVersion) { return contentVersion > 24; }

namespace {

constexpr int32_t kCallbackOverwriteRefused = 2059;
constexpr int32_t kCallerCannotAccessPage = 2060;

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

// The escape of one unit in the strict form, or null for a unit written as itself.
const char* strictEscape(char16_t unit)
{
    switch (unit) {
    case 8: return "\\b";
    case 9: return "\\t";
    case 10: return "\\n";
    case 12: return "\\f";
    case 13: return "\\r";
    case u'"': return "\\\"";
    case u'/': return "\\/";
    case u'\\': return "\\\\";
    default: return nullptr;
    }
}

const char* legacyEscape(char16_t unit)
{
    switch (unit) {
    case 10: return "\\n";
    case 13: return "\\r";
    case u'"': return "\\\"";
    default: return nullptr;
    }
}

CorePlayer* playerOf(OxmCore* core) { return coreplayer::corePlayerOf(core); }

// The platform player of the root player, when the code runs in the root
// player itself: a child player has no bridge of its own.
CTPlayer* rootBridge(OxmCore* core)
{
    CorePlayer* player = playerOf(core);
    if (!player || player != rootPlayerOf(*player))
        return nullptr;
    return dynamic_cast<CTPlayer*>(player->platformPlayer());
}

// The registry of the root player of any player.
CTPlayer* registryOwner(OxmCore* core)
{
    CorePlayer* player = playerOf(core);
    return player ? dynamic_cast<CTPlayer*>(rootPlayerOf(*player)->platformPlayer()) : nullptr;
}

String* stringOrNull(OxmCore* core, const std::optional<std::string>& text)
{
    return text ? coreplayer::stringOf(core, *text) : nullptr;
}

// One record per name registered by addCallback: a call from the host runs
// the class's _callIn with the closure, the request and no arguments value.
class ExternalCallback final : public coreplayer::ExternalCallbackRecord {
public:
    ExternalCallback(KKgc::GC* gc, ClassClosure* bridgeClass, OxmObject* closure, SecurityContext* context, std::string name,
                     bool nullClosure)
        : m_refs {bridgeClass, closure, context}
        , m_root(gc, m_refs, sizeof m_refs)
        , m_name(std::move(name))
        , m_nullClosure(nullClosure)
    {
    }

    const std::string& name() const override { return m_name; }
    SecurityContext* securityContext() const override { return static_cast<SecurityContext*>(m_refs[2]); }
    bool nullClosure() const override { return m_nullClosure; }
    int kind() const override { return 1; }

    std::optional<std::string> invoke(const std::string* request) override
    {
        if (!request)
            return std::nullopt;
        auto* cls = static_cast<ClassClosure*>(m_refs[0]);
        auto* closure = static_cast<OxmObject*>(m_refs[1]);
        OxmCore* core = cls->core();
        String* name = CoreStrings::of(core).internConstantString("_callIn");
        Namespace* ns = nullptr;
        const Binding binding = cls->vtable()->traits()->getTraitsBindings()->findBindingByName(name, &ns);
        if (bindingKind(binding) != BindingKind::Method)
            return std::nullopt;
        ExceptionFrame frame(core);
        try {
            Atom argv[4] = {cls->atom(), closure ? closure->atom() : kNullObjectAtom,
                            coreplayer::stringOf(core, *request)->toAtom(), kNullObjectAtom};
            const Atom result = cls->vtable()->methodEnv(bindingIndex(binding))->invoke(3, argv);
            if (isNullOrUndefinedAtom(result))
                return std::nullopt;
            return qorex::utf8Text(core->atomToString(result));
        } catch (const ScriptException&) {
            // Rethrown by _callIn: the host sees no answer.
            frame.beginCatch();
            return std::nullopt;
        }
    }

private:
    void* m_refs[3];   // the class, the closure, the context
    KKgc::GCRoot m_root;
    std::string m_name;
    bool m_nullClosure;
};

} // namespace

std::string quoteForHostScript(const char16_t* units, size_t count, bool strict, bool error)
{
    std::string out = "\"";
    for (size_t i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        const char* escape = error && !strict ? nullptr : strict ? strictEscape(unit) : legacyEscape(unit);
        if (escape) {
            out += escape;
        } else if (strict && unit < 32) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\u00";
            out += kHex[unit >> 4];
            out += kHex[unit & 15];
        } else if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < count && units[i + 1] >= 0xdc00 && units[i + 1] < 0xe000) {
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xd800) << 10) + (units[i + 1] - 0xdc00));
            ++i;
        } else if (unit >= 0xd800 && unit < 0xe000) {
            // A lone surrogate has no UTF-8 form: the strict form escapes
            // it, as it does the controls; the legacy one writes U+FFFD.
            if (strict) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += kHex[(unit >> shift) & 15];
            } else {
                appendUtf8(out, 0xfffd);
            }
        } else {
            appendUtf8(out, unit);
        }
    }
    return out + "\"";
}

bool ExternalInterfaceClass::get_available()
{
    CTPlayer* bridge = rootBridge(core());
    return bridge && bridge->externalHost().available();
}

String* ExternalInterfaceClass::get_objectID()
{
    CTPlayer* bridge = rootBridge(core());
    return bridge ? stringOrNull(core(), bridge->externalHost().objectID()) : nullptr;
}

bool ExternalInterfaceClass::get_activeX()
{
    CTPlayer* bridge = rootBridge(core());
    return bridge && bridge->externalHost().activeX();
}

void ExternalInterfaceClass::_initJS()
{
    CTPlayer* owner = registryOwner(core());
    if (!owner || owner->externalCallbacks().bridgeScriptInstalled)
        return;
    const std::string script(coreplayer::kExternalBridgeScript);
    _evalJS(coreplayer::stringOf(core(), script));
    owner->externalCallbacks().bridgeScriptInstalled = true;
}

OxmObject* ExternalInterfaceClass::_getPropNames(Atom o)
{
    Toplevel* top = toplevel();
    ClassClosure* arrayClass = top->getBuiltinClass(BuiltinClassId::Array);
    Atom argv[1] = {arrayClass->atom()};
    auto* names = static_cast<ArrayObject*>(atomPointer<OxmObject>(arrayClass->construct(0, argv)));
    if (!isObjectAtom(o))
        return names;
    OxmObject* object = atomPointer<OxmObject>(o);
    auto add = [&](String* name) {
        Atom a = name->toAtom();
        names->push(&a, 1);
    };
    for (TraitsBindings* bindings = object->traits()->getTraitsBindings(); bindings; bindings = bindings->base()) {
        MultinameTable* table = bindings->table();
        if (!table)
            continue;
        for (int32_t p = table->next(0); p > 0; p = table->next(p)) {
            Namespace* ns = table->namespaceAt(p);
            const BindingKind kind = bindingKind(Binding(table->valueAt(p)));
            if (ns && ns->isPublic() && (kind == BindingKind::Var || kind == BindingKind::Get || kind == BindingKind::GetSet))
                add(table->nameAt(p));
        }
    }
    if (object->traits()->isDynamic()) {
        Traits* function = top->getBuiltinClass(BuiltinClassId::Function)->ivtable()->traits();
        for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
            const Atom value = object->nextValue(i);
            Traits* type = top->toTraits(value);
            if (type && type->isSubtypeOf(function))
                continue;
            add(core()->atomToString(object->nextName(i)));
        }
    }
    return names;
}

void ExternalInterfaceClass::_addCallback(String* functionName, OxmObject* closure, bool hasNullCallback)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    if (!functionName)
        top->throwNullArgumentError("name");
    CTPlayer* owner = registryOwner(core());
    if (!owner)
        return;
    SecurityContext* context = coreplayer::callerSecurityContext(top);
    const std::string name = qorex::utf8Text(functionName);
    auto record = std::make_unique<ExternalCallback>(core()->gc(), this, closure, context, name, hasNullCallback);
    if (coreplayer::ExternalCallbackRecord* refused = owner->externalCallbacks().add(std::move(record))) {
        top->throwErrorOfClass(BuiltinClassId::SecurityError, kCallbackOverwriteRefused,
                               coreplayer::stringOf(core(), coreplayer::securityContextURL(context)),
                               coreplayer::stringOf(core(), coreplayer::securityContextURL(refused->securityContext())));
    }
    owner->externalHost().callbackAdded(name);
}

String* ExternalInterfaceClass::_evalJS(String* expression)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    if (!expression)
        top->throwNullArgumentError("expression");
    CTPlayer* owner = registryOwner(core());
    if (expression->isEmpty() || !owner)
        return nullptr;
    SecurityContext* caller = coreplayer::callerSecurityContext(top);
    if (!owner->security().canScriptAccess(caller, false)) {
        top->throwErrorOfClass(BuiltinClassId::SecurityError, kCallerCannotAccessPage,
                               coreplayer::stringOf(core(), coreplayer::securityContextURL(caller)),
                               coreplayer::stringOf(core(), coreplayer::containerPageURL(*owner)));
    }
    const bool wasInside = owner->insideExternalCall();
    owner->setInsideExternalCall(true);
    std::optional<std::string> answer = owner->externalHost().evaluate(qorex::utf8Text(expression));
    owner->setInsideExternalCall(wasInside);
    return stringOrNull(core(), answer);
}

String* ExternalInterfaceClass::_callOut(String* request)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    if (!request)
        top->throwNullArgumentError("request");
    CTPlayer* owner = registryOwner(core());
    if (request->isEmpty() || !owner || !owner->security().canScriptAccess(coreplayer::callerSecurityContext(top), false))
        return nullptr;
    return stringOrNull(core(), owner->externalHost().callOut(qorex::utf8Text(request)));
}

namespace {

String* quoted(OxmCore* core, String* text, bool error)
{
    CorePlayer* player = playerOf(core);
    const bool strict = usesStrictExternalQuoting(player ? contentVersionOf(*player) : 0);
    std::vector<char16_t> units(size_t(text->length()));
    for (int32_t i = 0; i < text->length(); ++i)
        units[size_t(i)] = text->codeUnitAt(i);
    return coreplayer::stringOf(core, quoteForHostScript(units.data(), units.size(), strict, error));
}

} // namespace

String* ExternalInterfaceClass::_quotedStringFromError(OxmObject* e)
{
    if (!e)
        toplevel()->throwNullArgumentError("error");
    return quoted(core(), core()->atomToString(e->atom()), true);
}

String* ExternalInterfaceClass::_quotedStringFromString(String* s)
{
    if (!s)
        toplevel()->throwNullArgumentError("string");
    return quoted(core(), s, false);
}

} // namespace qorex
