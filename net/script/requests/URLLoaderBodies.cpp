// The compiled halves of URLLoader and URLVariables. A URLLoader forwards
// the events of its private URLStream and, at the end of a load (complete
// or ioError), reads everything the stream received into 'data' as text,
// bytes or variables. URLVariables keeps name/value pairs as dynamic
// properties; its text form is that of net/script/urlvariables.

#include "player/events/EventNatives.h"
#include "player/events/event/EventObject.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "net/script/requests/URLRequestNatives.h"
#include "net/script/requests/URLStreamNatives.h"
#include "scriptblocks/player/classes/EventDispatcher.h"
#include "scriptblocks/player/classes/ProgressEvent.h"
#include "scriptblocks/player/classes/URLLoader.h"
#include "scriptblocks/player/classes/URLStream.h"
#include "scriptblocks/player/classes/URLVariables.h"

#include "player/events/bodies/EventBodySupport.h"
#include "net/script/requests/URLRequestOperations.h"
#include "net/script/urlvariables/URLVariablesText.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

#include <string>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

constinit script::Literal kPush {"push"};
constinit script::Literal kLength {"length"};

using Loader = URLLoaderSlots;

std::string utf8(String* s) { return qorex::utf8Text(s); }

String* text(script::Env env, const std::string& s) { return CoreStrings::of(env.core()).newStringUTF8(s.c_str(), int32_t(s.size())); }

String* interned(script::Env env, const char* s) { return CoreStrings::of(env.core()).internStringLatin1(s); }

// Escapes follow the player's use-code-page setting.
coreplayer::CodePageRule codePageRule(script::Env env)
{
    return static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerCore()->codePageRule();
}

URLStreamObject* streamOf(script::Env env, OxmObject* self)
{
    URLStreamObject* stream = Loader::get_stream(self);
    if (!stream)
        env.toplevel()->throwTypeError(kNullReference);
    return stream;
}

void listen(script::Env env, URLStreamObject* stream, OxmObject* self, const char* type, uint32_t method)
{
    Atom listener = script::getProperty(env, self->atom(), method);
    stream->addEventListener(interned(env, type), atomPointer<OxmObject>(listener), false, 0, false);
}

} // namespace

// ---- URLLoader ----

void URLLoaderBodies::instanceInit(script::Env env, OxmObject* self, URLRequestObject* request)
{
    Loader::set_data(self, kUndefinedAtom);
    Loader::set_dataFormat(self, interned(env, "text"));
    eb::constructBase(env, self, {});
    Atom made = script::construct(env, script::global(env, classes::URLStream::names::self), {});
    auto* stream = atomPointer<URLStreamObject>(made);
    Loader::set_stream(self, stream);
    using names = classes::URLLoader::names;
    listen(env, stream, self, "open", names::redirectEvent);
    listen(env, stream, self, "ioError", names::onComplete);
    listen(env, stream, self, "securityError", names::redirectEvent);
    listen(env, stream, self, "httpStatus", names::redirectEvent);
    listen(env, stream, self, "progress", names::onProgress);
    listen(env, stream, self, "complete", names::onComplete);
    if (request)
        script::callProperty(env, self->atom(), names::load, {request->atom()});
}

void URLLoaderBodies::addEventListener(script::Env env, OxmObject* self, String* type, OxmObject* listener, bool useCapture,
                                       int32_t priority, bool useWeakReference)
{
    static_cast<coreplayer::EventDispatcherObject*>(self)->EventDispatcherObject::addEventListener(type, listener, useCapture, priority,
                                                                                                    useWeakReference);
    // The stream delivers error bodies and reports the response only while
    // someone listens for "httpResponseStatus".
    if (type && CoreStrings::of(env.core()).internString(type) == interned(env, "httpResponseStatus"))
        listen(env, streamOf(env, self), self, "httpResponseStatus", classes::URLLoader::names::redirectEvent);
}

void URLLoaderBodies::load(script::Env env, OxmObject* self, URLRequestObject* request) { streamOf(env, self)->load(request); }

void URLLoaderBodies::close(script::Env env, OxmObject* self) { streamOf(env, self)->close(); }

void URLLoaderBodies::redirectEvent(script::Env env, OxmObject* self, EventObject* event)
{
    script::callMethod(env, self, classes::EventDispatcher::dispatchEvent, {event ? event->atom() : kNullObjectAtom});
}

void URLLoaderBodies::onProgress(script::Env env, OxmObject* self, OxmObject* event)
{
    Atom e = event ? event->atom() : kNullObjectAtom;
    Loader::set_bytesLoaded(self, script::toUint32(env, script::getProperty(env, e, classes::ProgressEvent::names::bytesLoaded)));
    Loader::set_bytesTotal(self, script::toUint32(env, script::getProperty(env, e, classes::ProgressEvent::names::bytesTotal)));
    script::callMethod(env, self, classes::EventDispatcher::dispatchEvent, {e});
}

void URLLoaderBodies::onComplete(script::Env env, OxmObject* self, EventObject* event)
{
    ByteArrayObject* bytes = ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    const Atom made = bytes->atom();
    streamOf(env, self)->readInto(bytes, 0, 0);
    const std::string format = utf8(Loader::get_dataFormat(self));
    Atom data;
    if (format == "binary") {
        data = made;
    } else if (format == "variables") {
        data = bytes->get_length() > 0
            ? script::construct(env, script::global(env, classes::URLVariables::names::self), {script::toAtom(env, script::toString(env, made))})
            : script::toAtom(env, CoreStrings::of(env.core()).emptyString());
    } else {
        data = script::toAtom(env, script::toString(env, made));
    }
    Loader::set_data(self, data);
    script::callMethod(env, self, classes::EventDispatcher::dispatchEvent, {event ? event->atom() : kNullObjectAtom});
}

// ---- URLVariables ----

void URLVariablesBodies::instanceInit(script::Env env, OxmObject* self, String* source)
{
    eb::constructBase(env, self, {});
    if (source)
        script::callProperty(env, self->atom(), classes::URLVariables::names::decode, {source->toAtom()});
}

void URLVariablesBodies::decode(script::Env env, OxmObject* self, String* source)
{
    if (!source)
        env.toplevel()->throwTypeError(kNullReference);
    const coreplayer::URLVariablesPairs decoded = coreplayer::decodeURLVariablesText(utf8(source), codePageRule(env));
    Toplevel* top = env.toplevel();
    for (const auto& [nameText, valueText] : decoded.pairs) {
        String* name = CoreStrings::of(env.core()).internString(text(env, nameText));
        const Atom value = script::toAtom(env, text(env, valueText));
        const Atom existing = top->getPublicProperty(self->atom(), name);
        if (script::equals(env, existing, kUndefinedAtom)) {
            top->setPublicProperty(self->atom(), name, value);
        } else if (script::isType(env, existing, BuiltinClassId::Array)) {
            script::callProperty(env, existing, kPush, {value});
        } else {
            top->setPublicProperty(self->atom(), name, script::newArray(env, {existing, value}));
        }
        script::pollInterrupts(env);
    }
    if (decoded.malformed)
        top->throwError(coreplayer::kNotURLVariables);
}

String* URLVariablesBodies::toString(script::Env env, OxmObject* self)
{
    const coreplayer::CodePageRule rule = codePageRule(env);
    std::string out;
    auto add = [&](const std::string& name, Atom value) {
        if (!out.empty())
            out += '&';
        out += coreplayer::encodeURLVariable(name, utf8(script::toString(env, value)), rule);
    };
    for (int32_t i = self->nextNameIndex(0); i > 0; i = self->nextNameIndex(i)) {
        const std::string name = utf8(script::toString(env, self->nextName(i)));
        const Atom value = self->nextValue(i);
        if (script::isType(env, value, BuiltinClassId::Array)) {
            const uint32_t n = script::toUint32(env, script::getProperty(env, value, kLength));
            for (uint32_t k = 0; k < n; ++k)
                add(name, atomPointer<OxmObject>(value)->getUintProperty(k));
        } else {
            add(name, value);
        }
        script::pollInterrupts(env);
    }
    return text(env, out);
}

String* URLVariablesBodies::_unescape(script::Env env, OxmObject*, String* value)
{
    return text(env, coreplayer::unescapeURLVariable(utf8(value), codePageRule(env)));
}

} // namespace qorex::scriptblocks::player
