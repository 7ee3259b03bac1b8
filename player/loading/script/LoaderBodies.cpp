// The compiled halves of Loader and LoaderInfo: the context defaults and
// the copy of its parameters, the refusing child-list methods, the lazy
// uncaughtErrorEvents dispatchers, and LoaderInfo's own dispatchEvent.

#include "player/display/objects/DisplayObjectNatives.h"   // before the class headers, which use these types
#include "player/events/EventNatives.h"
#include "scriptblocks/player/classes/ApplicationDomain.h"
#include "scriptblocks/player/classes/Loader.h"
#include "scriptblocks/player/classes/LoaderContext.h"
#include "scriptblocks/player/classes/LoaderInfo.h"
#include "scriptblocks/player/classes/UncaughtErrorEvents.h"

#include "player/display/character/SCharacter.h"
#include "player/display/objects/ScriptNodes.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

constexpr int32_t kNotImplementedByLoader = 2069;
constexpr int32_t kNotImplementedByLoaderInfo = 2118;

using Context = LoaderContextSlots;

[[noreturn]] void refuse(script::Env env, int32_t id) { env.toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, id); }

ApplicationDomainObject* domainOf(script::Env env, Atom value)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Traits* type = top->playerClassTraits(classes::ApplicationDomain::id);
    if (!isObjectAtom(value) || isNullOrUndefinedAtom(value) || !top->toTraits(value)->isSubtypeOf(type))
        return nullptr;
    return atomPointer<ApplicationDomainObject>(value);
}

// A new plain object with the enumerable properties of 'source' (names as Strings).
Atom shallowCopy(script::Env env, Atom source)
{
    Atom copy = script::newObject(env);
    if (!isObjectAtom(source) || isNullOrUndefinedAtom(source))
        return copy;
    OxmObject* object = atomPointer<OxmObject>(source);
    for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index)) {
        String* name = env.core()->internString(script::toString(env, object->nextName(index)));
        env.toplevel()->setPublicProperty(copy, name, object->nextValue(index));
    }
    return copy;
}

// The context's domain, its deblocking value and its (copied) parameters.
struct ContextValues {
    OxmObject* context;
    ApplicationDomainObject* domain;
    double deblocking;
    Atom parameters;
};

ContextValues readContext(script::Env env, LoaderObject* self, OxmObject* given)
{
    OxmObject* context = LoaderBodies::_buildLoaderContext(env, self, given);
    const double deblocking = self->_getJPEGLoaderContextdeblockingfilter(context->atom());
    if (!isNullOrUndefinedAtom(Context::get_parameters(context)))
        LoaderBodies::static_cloneParams(env, nullptr, context);
    return {context, domainOf(env, Context::get_applicationDomain(context)), deblocking, Context::get_parameters(context)};
}

// The dispatcher kept by a getter pair, made on first read.
template<class Get, class Set>
OxmObject* lazyUncaughtErrorEvents(script::Env env, Get get, Set set)
{
    if (OxmObject* events = get())
        return events;
    OxmObject* events = eb::constructClass(env, classes::UncaughtErrorEvents::names::self, {});
    set(events);
    return events;
}

}

// ---- Loader ----

void LoaderBodies::instanceInit(script::Env env, LoaderObject* self)
{
    if (!self->node())
        coreplayer::createDisplayNode(*self, coreplayer::kCharSprite);
    eb::constructBase(env, self, {});
    self->makeLoaderInfo();
}

void LoaderBodies::load(script::Env env, LoaderObject* self, URLRequestObject* request, OxmObject* given)
{
    OxmObject* context = _buildLoaderContext(env, self, given);
    if (!Context::get_imageDecodingPolicy(context))
        env.toplevel()->throwErrorOfClass(BuiltinClassId::ArgumentError, 0);
    const ContextValues c = readContext(env, self, context);
    self->_load(request, Context::get_checkPolicyFile(context), c.domain, Context::get_securityDomain(context),
                Context::get_requestedContentParent(context), c.parameters, c.deblocking,
                Context::get_allowCodeImport(context), Context::get_imageDecodingPolicy(context));
}

void LoaderBodies::loadBytes(script::Env env, LoaderObject* self, OxmObject* bytes, OxmObject* given)
{
    const ContextValues c = readContext(env, self, given);
    self->_loadBytes(bytes, Context::get_checkPolicyFile(c.context), c.domain, Context::get_securityDomain(c.context),
                     Context::get_requestedContentParent(c.context), c.parameters, c.deblocking,
                     Context::get_allowCodeImport(c.context), Context::get_imageDecodingPolicy(c.context));
}

void LoaderBodies::close(script::Env, LoaderObject* self) { self->_close(); }

void LoaderBodies::unload(script::Env, LoaderObject* self) { self->_unload(false, false); }

void LoaderBodies::unloadAndStop(script::Env, LoaderObject* self, bool gc) { self->_unload(true, gc); }

OxmObject* LoaderBodies::get_uncaughtErrorEvents(script::Env env, LoaderObject* self)
{
    return lazyUncaughtErrorEvents(env, [&] { return self->_getUncaughtErrorEvents(); },
                                   [&](OxmObject* events) { self->_setUncaughtErrorEvents(events); });
}

DisplayObject* LoaderBodies::addChild(script::Env env, LoaderObject*, DisplayObject*) { refuse(env, kNotImplementedByLoader); }

DisplayObject* LoaderBodies::addChildAt(script::Env env, LoaderObject*, DisplayObject*, int32_t) { refuse(env, kNotImplementedByLoader); }

DisplayObject* LoaderBodies::removeChild(script::Env env, LoaderObject*, DisplayObject*) { refuse(env, kNotImplementedByLoader); }

DisplayObject* LoaderBodies::removeChildAt(script::Env env, LoaderObject*, int32_t) { refuse(env, kNotImplementedByLoader); }

void LoaderBodies::setChildIndex(script::Env env, LoaderObject*, DisplayObject*, int32_t) { refuse(env, kNotImplementedByLoader); }

OxmObject* LoaderBodies::_buildLoaderContext(script::Env env, LoaderObject*, OxmObject* context)
{
    if (!context)
        context = eb::constructClass(env, classes::LoaderContext::names::self, {});
    if (isNullOrUndefinedAtom(Context::get_applicationDomain(context))) {
        Atom domains = script::global(env, classes::ApplicationDomain::names::self);
        Atom current = script::getProperty(env, domains, classes::ApplicationDomain::names::currentDomain);
        Context::set_applicationDomain(context, script::construct(env, domains, {current}));
    }
    return context;
}

void LoaderBodies::static_cloneParams(script::Env env, LoaderClass*, OxmObject* context)
{
    Context::set_parameters(context, shallowCopy(env, Context::get_parameters(context)));
}

// ---- LoaderInfo ----

Atom LoaderInfoBodies::get_parameters(script::Env env, LoaderInfoObject* self)
{
    return shallowCopy(env, self->_getArgs());
}

OxmObject* LoaderInfoBodies::get_uncaughtErrorEvents(script::Env env, LoaderInfoObject* self)
{
    return lazyUncaughtErrorEvents(env, [&] { return self->_getUncaughtErrorEvents(); },
                                   [&](OxmObject* events) { self->_setUncaughtErrorEvents(events); });
}

bool LoaderInfoBodies::dispatchEvent(script::Env env, LoaderInfoObject*, EventObject*) { refuse(env, kNotImplementedByLoaderInfo); }

} // namespace qorex::scriptblocks::player
