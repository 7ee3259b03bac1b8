// The compiled halves of Loader and LoaderInfo: the context defaults and
// the copy of its parameters, the refusing child-list methods, loading from
// a file promise, the lazy uncaughtErrorEvents dispatchers, and
// LoaderInfo's own dispatchEvent.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "player/events/EventNatives.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "scriptblocks/player/classes/ApplicationDomain.h"
#include "scriptblocks/player/classes/Loader.h"
#include "scriptblocks/player/classes/LoaderContext.h"
#include "scriptblocks/player/classes/LoaderInfo.h"
#include "scriptblocks/player/classes/UncaughtErrorEvents.h"
#include "scriptblocks/player/ids/IEventDispatcherIds.h"

#include "player/display/character/SCharacter.h"
#include "player/display/script/objects/ScriptNodes.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

// A promise's stream is read in chunks of at most this many bytes.
constexpr uint32_t kPromiseChunkBytes = 200000;

// Each literal names a public member that is looked up on script objects at run time: the promise,
// its stream and its error event. A spelling that differs from the member's name would fail only
// when the call is made.
constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kRemoveEventListener {"removeEventListener"};
constinit script::Literal kBytesAvailable {"bytesAvailable"};
constinit script::Literal kReadBytes {"readBytes"};
constinit script::Literal kIsAsync {"isAsync"};
constinit script::Literal kOpen {"open"};
constinit script::Literal kClosePromise {"close"};
constinit script::Literal kErrorID {"errorID"};

using Context = LoaderContextSlots;

// Throws an IllegalOperationError with the given id. Because it is marked as not returning, the
// refusing methods below can have a non-void return type and no return statement.
[[noreturn]] void refuse(script::Env env, int32_t id) { env.toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, id); }

// Answers null for null, for undefined, for a value that is no object and for an object of another
// type, instead of throwing. The order of the tests matters: toTraits() is asked only after the
// value is known to be a real object, and the cast on the last line relies on the subtype test.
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
    // The copy is made first, so a source that is null, undefined or a primitive yields an empty
    // object and never null. Property values are taken over as they are: a nested object is shared
    // with the source, while adding or replacing a top-level property affects one side only.
    Atom copy = script::newObject(env);
    if (!isObjectAtom(source) || isNullOrUndefinedAtom(source))
        return copy;
    OxmObject* object = atomPointer<OxmObject>(source);
    // Enumeration starts by asking for the index after 0 and ends when the answer is no longer
    // positive. Names pass through toString(), so a numeric key 5 is stored in the copy under "5".
    for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index)) {
        String* name = CoreStrings::of(env.core()).internString(script::toString(env, object->nextName(index)));
        env.toplevel()->setPublicProperty(copy, name, object->nextValue(index));
    }
    return copy;
}

// The context's domain, its deblocking value and its (copied) parameters.
struct ContextValues {
    // The context really used: the one given, or the default built in its place when none was
    // given. Further slots must be read from this one, since the given pointer may be null.
    OxmObject* context;
    ApplicationDomainObject* domain;
    double deblocking;
    // Read after the cloning step, so this is the copy and not the caller's object. It stays null
    // or undefined when the context had no parameters.
    Atom parameters;
};

// The promise's events and the Loader's handler of each, in the order they are added.
struct PromiseListener {
    const char* type;
    uint32_t handler;
};
// "progress" and "socketData" share one handler, since both only mean that more bytes may be
// waiting. The same table serves adding and removing, so an entry added here is also taken off
// again by unregisterPromiseStreamListeners().
constexpr PromiseListener kPromiseListeners[] = {
    {"complete", classes::Loader::names::onPromiseComplete},
    {"progress", classes::Loader::names::onPromiseProgress},
    {"socketData", classes::Loader::names::onPromiseProgress},
    {"close", classes::Loader::names::onPromiseClose},
    {"ioError", classes::Loader::names::onPromiseIOError},
};

// The method literal decides whether this adds or removes: each row is passed as a (type, handler)
// pair to that method of the dispatcher. The handler is read from the Loader by name on each pass.
void setPromiseListeners(script::Env env, LoaderObject* self, OxmObject* dispatcher, const script::Literal& method)
{
    for (const PromiseListener& l : kPromiseListeners) {
        const Atom type = script::toAtom(env, CoreStrings::of(env.core()).internStringLatin1(l.type));
        script::callProperty(env, dispatcher->atom(), method, {type, script::getProperty(env, self->atom(), l.handler)});
    }
}

ContextValues readContext(script::Env env, LoaderObject* self, OxmObject* given)
{
    // Works on a context that load() has already completed as well as on a raw one: a second
    // _buildLoaderContext() finds a context with a domain and changes nothing.
    OxmObject* context = LoaderBodies::_buildLoaderContext(env, self, given);
    const double deblocking = self->_getJPEGLoaderContextdeblockingfilter(context->atom());
    // The copy is written back into the context, so the caller's own context object holds the copy
    // from here on. Changes the caller later makes to its original parameters object therefore do
    // not reach the load.
    if (!isNullOrUndefinedAtom(Context::get_parameters(context)))
        LoaderBodies::static_cloneParams(env, nullptr, context);
    return {context, domainOf(env, Context::get_applicationDomain(context)), deblocking, Context::get_parameters(context)};
}

// The dispatcher kept by a getter pair, made on first read.
template<class Get, class Set>
OxmObject* lazyUncaughtErrorEvents(script::Env env, Get get, Set set)
{
    // The new dispatcher is stored before it is returned, so listeners a script adds to it are
    // still there on the next read. Until the first read none exists, and the getter passed in
    // answers null.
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
    // An object that already has a display node keeps it; a second node is not made. The
    // LoaderInfo comes last, after the base constructor has run.
    if (!self->node())
        coreplayer::createDisplayNode(*self, coreplayer::kCharSprite);
    eb::constructBase(env, self, {});
    self->makeLoaderInfo();
}

void LoaderBodies::load(script::Env env, LoaderObject* self, URLRequestObject* request, OxmObject* given)
{
    // The context is completed first so that its decoding policy can be tested even when the
    // caller passed none. A null policy throws an ArgumentError before the parameters are cloned
    // and before _load() is reached.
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
    // With a null context the slots below come from the default that readContext() built, which is
    // why they are read from c.context and not from 'given'.
    const ContextValues c = readContext(env, self, given);
    self->_loadBytes(bytes, Context::get_checkPolicyFile(c.context), c.domain, Context::get_securityDomain(c.context),
                     Context::get_requestedContentParent(c.context), c.parameters, c.deblocking,
                     Context::get_allowCodeImport(c.context), Context::get_imageDecodingPolicy(c.context));
}

void LoaderBodies::loadFilePromise(script::Env env, LoaderObject* self, OxmObject* promise, OxmObject* given)
{
    OxmObject* context = _buildLoaderContext(env, self, given);
    const double deblocking = self->_getJPEGLoaderContextdeblockingfilter(context->atom());
    // A null promise is refused before _loadFilePromiseStart() and before a slot of the Loader is
    // written, so the promise state of the Loader stays as it was. The context may by then already
    // have been given its domain.
    if (!promise)
        env.toplevel()->throwErrorOfClass(BuiltinClassId::ArgumentError, coreplayer::kNullParameter, CoreStrings::of(env.core()).internStringLatin1("promise"));
    if (!isNullOrUndefinedAtom(Context::get_parameters(context)))
        static_cloneParams(env, nullptr, context);
    self->_loadFilePromiseStart(Context::get_checkPolicyFile(context), domainOf(env, Context::get_applicationDomain(context)),
                                Context::get_securityDomain(context), Context::get_requestedContentParent(context),
                                Context::get_parameters(context), deblocking, Context::get_allowCodeImport(context));
    // Each promise load gets a fresh array as its chunk buffer. promiseReadBytes() stops at once
    // without one, so it must be set before the first read.
    LoaderSlots::set__ba(self, ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray)));
    // An async promise delivers its bytes through events and so must also be an event dispatcher;
    // a synchronous one is read to its end inside this call and gets no listeners.
    const bool async = script::toBoolean(env, script::getProperty(env, promise->atom(), kIsAsync));
    if (async) {
        auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
        const Atom dispatcher = script::coerce(env, promise->atom(), top->playerClassTraits(classes::IEventDispatcher::id));
        LoaderSlots::set__iED(self, atomPointer<OxmObject>(dispatcher));
        // Listeners go on before open() is called, so that events raised during the opening are
        // not missed.
        setPromiseListeners(env, self, LoaderSlots::get__iED(self), kAddEventListener);
    }
    const Atom stream = script::coerce(env, script::callProperty(env, promise->atom(), kOpen), BuiltinClassId::IDataInput);
    // A promise that opens no stream is reported as an I/O error event, not as an exception. The
    // listeners just added come off first, so that later events of the promise do not reach this
    // Loader.
    if (isNullOrUndefinedAtom(stream)) {
        unregisterPromiseStreamListeners(env, self);
        self->_dispatchIOErrorEvent(coreplayer::kStreamError);
        return;
    }
    LoaderSlots::set__stream(self, atomPointer<OxmObject>(stream));
    // promiseReadBytes() does nothing while this flag is false, so both the stream and the flag
    // must be set before the synchronous read below.
    LoaderSlots::set__isPromiseLoading(self, true);
    if (!async) {
        promiseReadBytes(env, self);
        // Reading runs the stream's own script code, which may close or unload this Loader. The
        // flag is tested again so that such a load is not reported as completed.
        if (LoaderSlots::get__isPromiseLoading(self))
            self->_promiseLoadCompleted();
    }
}

void LoaderBodies::unregisterPromiseStreamListeners(script::Env env, LoaderObject* self)
{
    // Without a dispatcher there is nothing to remove and the call does nothing. The slot itself
    // is kept, and close() and unload() still use it to find the promise.
    if (OxmObject* dispatcher = LoaderSlots::get__iED(self))
        setPromiseListeners(env, self, dispatcher, kRemoveEventListener);
}

// Reads what the stream has at this moment and hands it on piece by piece; it does not wait for
// more. The synchronous path calls it once, while an async load calls it for each progress event
// and once more on completion.
void LoaderBodies::promiseReadBytes(script::Env env, LoaderObject* self)
{
    // Asked of the stream again on each call, since each read lowers the number and new data may
    // raise it.
    auto available = [&] { return script::toUint32(env, script::getProperty(env, LoaderSlots::get__stream(self)->atom(), kBytesAvailable)); };
    auto readChunk = [&](uint32_t length) {
        // Each chunk is written from offset 0 of the same array, so _promiseLoadProgress() must be
        // done with the bytes before the next chunk is read over them.
        OxmObject* chunks = LoaderSlots::get__ba(self);
        script::callProperty(env, LoaderSlots::get__stream(self)->atom(), kReadBytes,
                             {chunks->atom(), script::toAtom(env, 0u), script::toAtom(env, length)});
        self->_promiseLoadProgress(chunks);
    };
    // Tested before each round because the calls into the stream run script code, which may end
    // the load in between. Without it the next round could use a stream that is no longer to be
    // read.
    auto loading = [&] { return LoaderSlots::get__isPromiseLoading(self) && LoaderSlots::get__stream(self) && LoaderSlots::get__ba(self); };
    // Full chunks are read while more than one chunk is left, and the rest goes in one final read.
    // With 450000 bytes waiting there are two reads of 200000 and one of 50000; with exactly
    // 200000 the loop is skipped and the final read takes them all. With none waiting the final
    // read still runs, with length 0.
    while (loading() && available() > kPromiseChunkBytes) {
        script::pollInterrupts(env);
        readChunk(kPromiseChunkBytes);
    }
    if (loading())
        readChunk(available());
}

void LoaderBodies::onPromiseProgress(script::Env env, LoaderObject* self, EventObject*) { promiseReadBytes(env, self); }

void LoaderBodies::onPromiseComplete(script::Env env, LoaderObject* self, EventObject*)
{
    unregisterPromiseStreamListeners(env, self);
    // Bytes that arrived after the last progress event are drained before completion is reported.
    // The flag may be cleared only after this block, since promiseReadBytes() would otherwise read
    // nothing.
    if (LoaderSlots::get__isPromiseLoading(self)) {
        promiseReadBytes(env, self);
        self->_promiseLoadCompleted();
    }
    LoaderSlots::set__isPromiseLoading(self, false);
}

void LoaderBodies::onPromiseClose(script::Env env, LoaderObject* self, EventObject*)
{
    // State is settled before the native half is told: once the listeners are off and the flag is
    // down, a late progress event can no longer start a read.
    unregisterPromiseStreamListeners(env, self);
    LoaderSlots::set__isPromiseLoading(self, false);
    self->_promiseLoadClose();
}

void LoaderBodies::onPromiseIOError(script::Env env, LoaderObject* self, OxmObject* event)
{
    unregisterPromiseStreamListeners(env, self);
    LoaderSlots::set__isPromiseLoading(self, false);
    // The id is taken from the promise's own event, so the error the Loader dispatches carries the
    // same number.
    self->_dispatchIOErrorEvent(script::toInt32(env, script::getProperty(env, event->atom(), kErrorID)));
}

void LoaderBodies::close(script::Env env, LoaderObject* self)
{
    // A dispatcher is kept only for an async promise; other loads go straight to _close(). With
    // one kept but no promise load running, the call throws an IOError and leaves the state
    // untouched.
    if (OxmObject* promise = LoaderSlots::get__iED(self)) {
        if (!LoaderSlots::get__isPromiseLoading(self))
            env.toplevel()->throwIOError(coreplayer::kNothingOpen);
        // The listeners come off before the promise is closed, so that its "close" event does not
        // come back through onPromiseClose() and report the closing a second time.
        unregisterPromiseStreamListeners(env, self);
        script::callProperty(env, promise->atom(), kClosePromise);
    }
    LoaderSlots::set__isPromiseLoading(self, false);
    self->_close();
}

void LoaderBodies::unload(script::Env env, LoaderObject* self)
{
    // Unlike close(), this does not throw when no promise load is running. The flag goes down
    // first, so a read still under way further up the stack stops at its next test.
    LoaderSlots::set__isPromiseLoading(self, false);
    if (OxmObject* promise = LoaderSlots::get__iED(self)) {
        unregisterPromiseStreamListeners(env, self);
        script::callProperty(env, promise->atom(), kClosePromise);
    }
    self->_unload(false, false);
}

void LoaderBodies::unloadAndStop(script::Env, LoaderObject* self, bool gc) { self->_unload(true, gc); }

OxmObject* LoaderBodies::get_uncaughtErrorEvents(script::Env env, LoaderObject* self)
{
    return lazyUncaughtErrorEvents(env, [&] { return self->_getUncaughtErrorEvents(); },
                                   [&](OxmObject* events) { self->_setUncaughtErrorEvents(events); });
}

DisplayObject* LoaderBodies::addChild(script::Env env, LoaderObject*, DisplayObject*) { refuse(env, coreplayer::kNotImplementedByLoader); }

DisplayObject* LoaderBodies::addChildAt(script::Env env, LoaderObject*, DisplayObject*, int32_t) { refuse(env, coreplayer::kNotImplementedByLoader); }

DisplayObject* LoaderBodies::removeChild(script::Env env, LoaderObject*, DisplayObject*) { refuse(env, coreplayer::kNotImplementedByLoader); }

DisplayObject* LoaderBodies::removeChildAt(script::Env env, LoaderObject*, int32_t) { refuse(env, coreplayer::kNotImplementedByLoader); }

void LoaderBodies::setChildIndex(script::Env env, LoaderObject*, DisplayObject*, int32_t) { refuse(env, coreplayer::kNotImplementedByLoader); }

OxmObject* LoaderBodies::_buildLoaderContext(script::Env env, LoaderObject*, OxmObject* context)
{
    if (!context)
        context = eb::constructClass(env, classes::LoaderContext::names::self, {});
    // A context without a domain gets a new one whose parent is the running code's domain, so the
    // content sees the loader's definitions while its own go into the child. The domain is stored
    // in the context: a second load with the same context finds it and shares it.
    if (isNullOrUndefinedAtom(Context::get_applicationDomain(context))) {
        Atom domains = script::global(env, classes::ApplicationDomain::names::self);
        Atom current = script::getProperty(env, domains, classes::ApplicationDomain::names::currentDomain);
        Context::set_applicationDomain(context, script::construct(env, domains, {current}));
    }
    return context;
}

void LoaderBodies::static_cloneParams(script::Env env, LoaderClass*, OxmObject* context)
{
    // Replaces the slot's value with a shallow copy. Callers test for null first, because here a
    // null would turn into an empty object.
    Context::set_parameters(context, shallowCopy(env, Context::get_parameters(context)));
}

// ---- LoaderInfo ----

Atom LoaderInfoBodies::get_parameters(script::Env env, LoaderInfoObject* self)
{
    // A new copy on each read, so script that changes the result does not alter the stored
    // parameters. When _getArgs() answers undefined the result is an empty object, not null.
    return shallowCopy(env, self->_getArgs());
}

OxmObject* LoaderInfoBodies::get_uncaughtErrorEvents(script::Env env, LoaderInfoObject* self)
{
    return lazyUncaughtErrorEvents(env, [&] { return self->_getUncaughtErrorEvents(); },
                                   [&](OxmObject* events) { self->_setUncaughtErrorEvents(events); });
}

bool LoaderInfoBodies::dispatchEvent(script::Env env, LoaderInfoObject*, EventObject*) { refuse(env, coreplayer::kNotImplementedByLoaderInfo); }

} // namespace qorex::scriptblocks::player
