// The natives of MediaPromise and CameraUI.

#include "player/video/media/MediaNatives.h"

#include "gc/collector/GC.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/system/script/MovieSandbox.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/video/media/PlatformCameraUI.h"
#include "scriptblocks/player/ids/InputMediaStreamIds.h"
#include "scriptblocks/player/ids/MediaPromiseIds.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/strings/StringCopies.h"

#include <cstring>

namespace qorex {

namespace {

namespace classes = scriptblocks::player::classes;

// Builds a script object from native code by constructing its class with no arguments; argv[0] is
// the class itself, as receiver. The result is cast unchecked, so Native has to be the type that
// classId stands for, and the toplevel has to be a PlayerToplevel.
template<class Native>
Native* constructNative(Toplevel* top, uint32_t classId)
{
    ClassClosure* cls = static_cast<coreplayer::PlayerToplevel*>(top)->playerClass(classId);
    Atom argv[] = {cls->atom()};
    return atomPointer<Native>(cls->construct(0, argv));
}

// May be null, which both callers test before they use the player.
coreplayer::CorePlayer* playerOf(Toplevel* top)
{
    return coreplayer::corePlayerOf(static_cast<coreplayer::PlayerToplevel*>(top)->playerCore());
}

} // namespace

InputMediaStreamObject* InputMediaStreamObject::create(Toplevel* top)
{
    return constructNative<InputMediaStreamObject>(top, classes::InputMediaStream::id);
}

// ---- MediaPromise ----

MediaPromiseObject* MediaPromiseObject::create(Toplevel* top)
{
    return constructNative<MediaPromiseObject>(top, classes::MediaPromise::id);
}

bool MediaPromiseObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    // The base marks its own pointers first, then the four members follow in one go. A new
    // collected member needs a line here as well.
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_relativePath.get());
    gc->markPointer(m_mediaType.get());
    gc->markPointer(m_uri.get());
    gc->markPointer(m_stream.get());
    return false;
}

void MediaPromiseObject::setFile(String* uri, String* mediaType, String* relativePath)
{
    m_uri = uri;
    m_mediaType = mediaType;
    m_relativePath = relativePath;
    // A promise is either a file or a stream: each setter clears the other's fields, so an object
    // that is filled twice shows only the last result.
    m_stream = nullptr;
}

void MediaPromiseObject::setStream(InputMediaStreamObject* stream, String* mediaType)
{
    m_stream = stream;
    m_mediaType = mediaType;
    m_uri = nullptr;
    m_relativePath = nullptr;
}

// ---- CameraUI ----

bool CameraUIClass::get_isSupported()
{
    coreplayer::CorePlayer* player = playerOf(toplevel());
    // The null test has to come first, since isRootPlayer takes a reference.
    return player && isRootPlayer(*player) && coreplayer::PlatformCameraUI::isSupported();
}

CameraUIObject::CameraUIObject(DispatchTable* ivtable, OxmObject* delegate) : coreplayer::EventDispatcherObject(ivtable, delegate) { }

// Defined here because the header only forward-declares PlatformCameraUI, and unique_ptr needs the
// whole type to delete it.
CameraUIObject::~CameraUIObject() = default;

void CameraUIObject::construct()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::CorePlayer* player = playerOf(top);
    // The throw must leave the method, as the next statement dereferences player.
    if (!player || !isRootPlayer(*player))
        top->throwIllegalOperationError(coreplayer::kNotInThisContext);
    m_platform = std::make_unique<coreplayer::PlatformCameraUI>(*player, this);
    // Code of no movie is the runtime's own.
    if (coreplayer::ScriptMovie* movie = top->currentScriptPlayer()) {
        const coreplayer::MovieSandbox sandbox = coreplayer::movieSandbox(*top->playerCore(), *movie);
        // Either condition is enough to pass: the application flag, or a sandbox named exactly
        // "runtime".
        if (!sandbox.application && std::strcmp(sandbox.name, "runtime") != 0)
            top->throwErrorOfClass(BuiltinClassId::SecurityError, coreplayer::kApplicationFeatureError);
    }
}

void CameraUIObject::internalLaunch(String* requestedMediaType)
{
    // A null type, or an object whose platform half was not made, launches nothing and raises no
    // error.
    if (!m_platform || !requestedMediaType)
        return;
    StringUtf8Copy type(requestedMediaType);
    m_platform->launch(std::string(type.data(), size_t(type.length())));
}

} // namespace qorex
