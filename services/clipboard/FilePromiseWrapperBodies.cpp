// FilePromiseWrapper's compiled half: it forwards to the wrapped promise,
// hands the native side closures of its own members and, for an
// asynchronous promise, listens to the stream open returned until close.

#include "player/events/EventNatives.h"   // before the class header, which names Event's natives
#include "services/clipboard/FilePromiseWrapperObject.h"   // before the class header, which names the instance
#include "scriptblocks/player/classes/FilePromiseWrapper.h"
#include "scriptblocks/player/PlayerScriptBodies.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/IEventDispatcherIds.h"
#include "services/clipboard/ClipboardBodySupport.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {

using ids = classes::FilePromiseWrapper;
using S = FilePromiseWrapperSlots;

constinit script::Literal kRelativePath {"relativePath"};
constinit script::Literal kIsAsync {"isAsync"};
constinit script::Literal kOpen {"open"};
constinit script::Literal kClose {"close"};
constinit script::Literal kReportError {"reportError"};
constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kRemoveEventListener {"removeEventListener"};
constinit script::Literal kType {"type"};
constinit script::Literal kBytesLoaded {"bytesLoaded"};
constinit script::Literal kBytesTotal {"bytesTotal"};
constinit script::Literal kText {"text"};
constinit script::Literal kErrorID {"errorID"};
constinit script::Literal kStatus {"status"};

// The listeners on an asynchronous stream, in the order they are added.
constexpr struct {
    const char* type;
    uint32_t listener;
} kListeners[] = {
    {"open", ids::names::onDataSourceEvent},
    {"close", ids::names::onDataSourceEvent},
    {"complete", ids::names::onDataSourceEvent},
    {"progress", ids::names::onDataSourceProgress},
    {"socketData", ids::names::onDataSourceProgress},
    {"ioError", ids::names::onDataSourceIOError},
    {"securityError", ids::names::onDataSourceSecurityError},
    {"httpStatus", ids::names::onHTTPStatus},
    {"httpResponseStatus", ids::names::onHTTPStatus},
};

Atom promiseOf(OxmObject* self)
{
    OxmObject* promise = S::get__filePromise(self);
    return promise ? promise->atom() : kNullObjectAtom;
}

Atom closureOf(script::Env env, OxmObject* self, uint32_t name) { return script::getProperty(env, self->atom(), name); }

bool promiseIsAsync(script::Env env, OxmObject* self) { return script::toBoolean(env, script::callMethod(env, self, ids::isAsync)); }

Traits* eventDispatcherTraits(script::Env env)
{
    return static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerClassTraits(classes::IEventDispatcher::id);
}

void listen(script::Env env, OxmObject* self, OxmObject* source, const script::Literal& how, bool adding)
{
    if (!source)
        return;
    for (const auto& row : kListeners) {
        const Atom type = clipboardbodies::stringOf(env, row.type)->toAtom();
        const Atom listener = closureOf(env, self, row.listener);
        if (adding)
            script::callProperty(env, source->atom(), how, {type, listener, kFalseAtom, script::toAtom(env, int32_t(0)), kFalseAtom});
        else
            script::callProperty(env, source->atom(), how, {type, listener, kFalseAtom});
    }
}

} // namespace

void FilePromiseWrapperBodies::instanceInit(script::Env env, FilePromiseWrapperObject* self, OxmObject* filePromise)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    S::set__filePromise(self, filePromise);
    script::callMethod(env, self, ids::nativeInitMethodClosures,
                       {closureOf(env, self, ids::names::open), closureOf(env, self, ids::names::close), closureOf(env, self, ids::names::reportError),
                        closureOf(env, self, ids::names::relativePath), closureOf(env, self, ids::names::isAsync)});
}

String* FilePromiseWrapperBodies::relativePath(script::Env env, FilePromiseWrapperObject* self)
{
    return script::coerceString(env, script::getProperty(env, promiseOf(self), kRelativePath));
}

bool FilePromiseWrapperBodies::isAsync(script::Env env, FilePromiseWrapperObject* self)
{
    return script::toBoolean(env, script::getProperty(env, promiseOf(self), kIsAsync));
}

void FilePromiseWrapperBodies::reportError(script::Env env, FilePromiseWrapperObject* self, OxmObject* e)
{
    script::callProperty(env, promiseOf(self), kReportError, {e ? e->atom() : kNullObjectAtom});
}

OxmObject* FilePromiseWrapperBodies::open(script::Env env, FilePromiseWrapperObject* self)
{
    const Atom opened = script::coerce(env, script::callProperty(env, promiseOf(self), kOpen), BuiltinClassId::IDataInput);
    OxmObject* stream = isNullOrUndefinedAtom(opened) ? nullptr : atomPointer<OxmObject>(opened);
    S::set__dataSource(self, stream);
    if (promiseIsAsync(env, self)) {
        // A stream that is no event dispatcher fails the cast.
        const Atom source = script::coerce(env, opened, eventDispatcherTraits(env));
        script::callMethod(env, self, ids::registerEventHandlers, {source});
    }
    return stream;
}

void FilePromiseWrapperBodies::close(script::Env env, FilePromiseWrapperObject* self)
{
    if (promiseIsAsync(env, self)) {
        OxmObject* stream = S::get__dataSource(self);
        const bool dispatcher = stream && clipboardbodies::isPlayerInstance(env, stream->atom(), classes::IEventDispatcher::id);
        script::callMethod(env, self, ids::unregisterEventHandlers, {dispatcher ? stream->atom() : kNullObjectAtom});
    }
    script::callProperty(env, promiseOf(self), kClose);
}

void FilePromiseWrapperBodies::registerEventHandlers(script::Env env, FilePromiseWrapperObject* self, OxmObject* source)
{
    listen(env, self, source, kAddEventListener, true);
}

void FilePromiseWrapperBodies::unregisterEventHandlers(script::Env env, FilePromiseWrapperObject* self, OxmObject* source)
{
    listen(env, self, source, kRemoveEventListener, false);
}

void FilePromiseWrapperBodies::onDataSourceEvent(script::Env env, FilePromiseWrapperObject* self, EventObject* e)
{
    script::callMethod(env, self, ids::nativeOnDataSourceEvent, {script::getProperty(env, e->atom(), kType)});
}

void FilePromiseWrapperBodies::onDataSourceProgress(script::Env env, FilePromiseWrapperObject* self, OxmObject* e)
{
    const Atom loaded = script::toAtom(env, script::toInt32(env, script::getProperty(env, e->atom(), kBytesLoaded)));
    const Atom total = script::toAtom(env, script::toInt32(env, script::getProperty(env, e->atom(), kBytesTotal)));
    script::callMethod(env, self, ids::nativeOnDataSourceProgress, {loaded, total});
}

void FilePromiseWrapperBodies::onDataSourceIOError(script::Env env, FilePromiseWrapperObject* self, OxmObject* e)
{
    script::callMethod(env, self, ids::nativeOnDataSourceIOError,
                       {script::getProperty(env, e->atom(), kText), script::getProperty(env, e->atom(), kErrorID), e->atom()});
}

void FilePromiseWrapperBodies::onDataSourceSecurityError(script::Env env, FilePromiseWrapperObject* self, OxmObject* e)
{
    script::callMethod(env, self, ids::nativeOnDataSourceSecurityError,
                       {script::getProperty(env, e->atom(), kText), script::getProperty(env, e->atom(), kErrorID), e->atom()});
}

void FilePromiseWrapperBodies::onHTTPStatus(script::Env env, FilePromiseWrapperObject* self, OxmObject* e)
{
    script::callMethod(env, self, ids::nativeOnHTTPStatus, {script::getProperty(env, e->atom(), kStatus), e->atom()});
}

} // namespace qorex::scriptblocks::player
