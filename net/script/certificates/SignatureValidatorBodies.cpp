// XMLSignatureValidator on a system without signature checks: it keeps its
// four settings by name in a plain object and verifies nothing (the status
// getters answer "unknown" and no event is ever dispatched).

#include "scriptblocks/player/classes/XMLSignatureValidator.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

using Slots = XMLSignatureValidatorSlots;
using ids = classes::XMLSignatureValidator;

constexpr const char* kUriDereferencer = "uriDereferencer";
constexpr const char* kUseSystemTrustStore = "useSystemTrustStore";
constexpr const char* kRevocationCheckSetting = "revocationCheckSetting";
constexpr const char* kReferencesValidationSetting = "referencesValidationSetting";

Atom name(script::Env env, const char* text) { return CoreStrings::of(env.core()).internStringLatin1(text)->toAtom(); }

Atom stored(script::Env env, OxmObject* self, const char* key)
{
    return script::callMethod(env, self, ids::getStubProperty, {name(env, key)});
}

void store(script::Env env, OxmObject* self, const char* key, Atom value)
{
    script::callMethod(env, self, ids::setStubProperty, {name(env, key), value});
}

} // namespace

void XMLSignatureValidatorBodies::instanceInit(script::Env env, OxmObject* self)
{
    eb::constructBase(env, self, {});
    script::callMethod(env, self, ids::initStubProperties);
    store(env, self, kUriDereferencer, kNullObjectAtom);
    store(env, self, kUseSystemTrustStore, kFalseAtom);
    store(env, self, kRevocationCheckSetting, kNullObjectAtom);
    store(env, self, kReferencesValidationSetting, kNullObjectAtom);
}

void XMLSignatureValidatorBodies::initStubProperties(script::Env env, OxmObject* self)
{
    Slots::set_stubProperties(self, script::newObject(env));
}

Atom XMLSignatureValidatorBodies::setStubProperty(script::Env env, OxmObject* self, String* key, Atom value)
{
    Atom properties = Slots::get_stubProperties(self);
    script::checkNotNull(env, properties);
    env.toplevel()->setPublicProperty(properties, key, value);
    return kUndefinedAtom;
}

Atom XMLSignatureValidatorBodies::getStubProperty(script::Env env, OxmObject* self, String* key)
{
    Atom properties = Slots::get_stubProperties(self);
    script::checkNotNull(env, properties);
    return env.toplevel()->getPublicProperty(properties, key);
}

String* XMLSignatureValidatorBodies::get_referencesValidationSetting(script::Env env, OxmObject* self)
{
    return script::coerceString(env, stored(env, self, kReferencesValidationSetting));
}

void XMLSignatureValidatorBodies::set_referencesValidationSetting(script::Env env, OxmObject* self, String* value)
{
    store(env, self, kReferencesValidationSetting, script::toAtom(env, value));
}

String* XMLSignatureValidatorBodies::get_revocationCheckSetting(script::Env env, OxmObject* self)
{
    return script::coerceString(env, stored(env, self, kRevocationCheckSetting));
}

void XMLSignatureValidatorBodies::set_revocationCheckSetting(script::Env env, OxmObject* self, String* value)
{
    store(env, self, kRevocationCheckSetting, script::toAtom(env, value));
}

bool XMLSignatureValidatorBodies::get_useSystemTrustStore(script::Env env, OxmObject* self)
{
    return script::toBoolean(env, stored(env, self, kUseSystemTrustStore));
}

void XMLSignatureValidatorBodies::set_useSystemTrustStore(script::Env env, OxmObject* self, bool value)
{
    store(env, self, kUseSystemTrustStore, script::toAtom(env, value));
}

OxmObject* XMLSignatureValidatorBodies::get_uriDereferencer(script::Env env, OxmObject* self)
{
    Atom value = stored(env, self, kUriDereferencer);
    return isNullOrUndefinedAtom(value) ? nullptr : atomPointer<OxmObject>(value);
}

void XMLSignatureValidatorBodies::set_uriDereferencer(script::Env env, OxmObject* self, OxmObject* value)
{
    store(env, self, kUriDereferencer, value ? value->atom() : kNullObjectAtom);
}

} // namespace qorex::scriptblocks::player
