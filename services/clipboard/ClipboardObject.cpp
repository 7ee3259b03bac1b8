#include "services/clipboard/ClipboardObject.h"

#include "platform/clipboard/SystemClipboard.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/StringUtf8Text.h"
#include "vm/core/toplevel/Toplevel.h"

#include <string_view>

namespace qorex {

namespace {

constexpr const char* kTextFormat = "qri:text";
constexpr int32_t kReadOutsidePaste = 2179;
constexpr int32_t kWriteWithoutUserAction = 2191;

} // namespace

ClipboardObject::ClipboardObject(DispatchTable* vtable, OxmObject* delegate)
    : OxmObject(vtable, delegate), m_platform(std::make_unique<PlatformClipboard>())
{
    // The version of the content whose code makes the clipboard.
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    if (coreplayer::ScriptMovie* movie = coreplayer::runningMovie(top))
        m_qvxVersion = movie->version();
    else if (coreplayer::CorePlayer* p = player())
        m_qvxVersion = p->contentVersion();
}

ClipboardObject::~ClipboardObject() = default;

bool ClipboardObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_textHandler.get());
    return false;
}

void ClipboardObject::makeGeneral(platform::SystemClipboard* system) { setPlatformClipboard(std::make_unique<PlatformClipboard>(system)); }

coreplayer::CorePlayer* ClipboardObject::player()
{
    coreplayer::PlayerOxmCore* playerCore = static_cast<coreplayer::PlayerToplevel*>(toplevel())->playerCore();
    return playerCore ? playerCore->corePlayer() : nullptr;
}

void ClipboardObject::checkRead()
{
    if (m_platform->isPrivate())
        return;
    coreplayer::CorePlayer* p = player();
    if (p && p->getTimer() < p->security().clipboardReadDeadline())
        return;
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::SecurityContext* context = p ? coreplayer::callerSecurityContext(top) : nullptr;
    if (context && context->getSandboxType() == coreplayer::SandboxType::Application)
        return;
    top->throwErrorOfClass(BuiltinClassId::SecurityError, kReadOutsidePaste);
}

void ClipboardObject::checkWrite()
{
    if (m_platform->isPrivate() || m_handlerStoringData)
        return;
    coreplayer::CorePlayer* p = player();
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::SecurityContext* context = p ? coreplayer::callerSecurityContext(top) : nullptr;
    if (p && p->security().isPrivilegedContext(context))
        return;
    if (context && context->getSandboxType() == coreplayer::SandboxType::Application)
        return;
    top->throwErrorOfClass(BuiltinClassId::SecurityError, kWriteWithoutUserAction);
}

void ClipboardObject::checkNull(const void* argument, const char* name)
{
    if (!argument)
        toplevel()->throwNullArgumentError(name);
}

OxmObject* ClipboardObject::get_formats()
{
    Atom name = core()->strings().internConstantString(kTextFormat)->toAtom();
    return toplevel()->newArray(&name, m_platform->hasText() ? 1 : 0);
}

void ClipboardObject::clear()
{
    checkWrite();
    m_textHandler = nullptr;
    m_platform->clear();
}

void ClipboardObject::clearData(String* format)
{
    checkWrite();
    checkNull(format, "format");
    const std::string name = utf8Text(format);
    if (PlatformClipboard::isTextFormat(name))
        m_textHandler = nullptr;
    m_platform->clearData(name);
}

bool ClipboardObject::get_supportsFilePromise() { return isGeneral() ? false : m_platform->supportsFilePromise(); }

void ClipboardObject::nativeSetHandler(String* format, OxmObject* handler, bool serializable)
{
    checkWrite();
    checkNull(format, "format");
    checkNull(handler, "handler");
    const std::string name = utf8Text(format);
    // This platform defers only text.
    if (!PlatformClipboard::isTextFormat(name))
        return;
    m_textHandler = handler;
    m_handlerFormat = name;
    m_handlerSerializable = serializable;
}

void ClipboardObject::runTextHandler()
{
    OxmObject* handler = m_textHandler.get();
    coreplayer::CorePlayer* p = player();
    if (!handler || !p)
        return;
    OxmCore* c = core();
    coreplayer::PlayerEntryGuard::enter(*p, [&] {
        ExceptionFrame frame(c);
        try {
            Atom none[1] = {kNullObjectAtom};
            const Atom result = handler->call(0, none);
            // setData(format, result, serializable) through the object's
            // own member, with the write allowed while it stores.
            Atom setData = toplevel()->getPublicProperty(atom(), c->strings().internConstantString("setData"));
            Atom argv[4] = {atom(), c->strings().newStringUTF8(m_handlerFormat.c_str(), int32_t(m_handlerFormat.size()))->toAtom(),
                            result, m_handlerSerializable ? kTrueAtom : kFalseAtom};
            m_handlerStoringData = true;
            atomPointer<OxmObject>(setData)->call(3, argv);
            m_handlerStoringData = false;
        } catch (const ScriptException&) {
            // The handler's error is dropped; the clipboard keeps what it had.
            frame.beginCatch();
            m_handlerStoringData = false;
        }
    });
}

Atom ClipboardObject::getObjectReference(String* format)
{
    checkRead();
    checkNull(format, "format");
    return kUndefinedAtom;
}

void ClipboardObject::putObjectReference(String* format, Atom)
{
    checkWrite();
    checkNull(format, "format");
}

OxmObject* ClipboardObject::getByteArray(String* format)
{
    checkRead();
    checkNull(format, "format");
    return nullptr;
}

void ClipboardObject::putByteArray(String* format, OxmObject* bytes)
{
    checkWrite();
    checkNull(format, "format");
    checkNull(bytes, "bytes");
}

String* ClipboardObject::getString()
{
    checkRead();
    runTextHandler();
    const std::optional<std::string> held = m_platform->text();
    if (!held)
        return nullptr;
    return core()->strings().newStringUTF8(held->c_str(), int32_t(held->size()));
}

void ClipboardObject::putString(String* string)
{
    checkWrite();
    checkNull(string, "string");
    // A direct write replaces a deferred handler; its own store keeps it.
    if (!m_handlerStoringData)
        m_textHandler = nullptr;
    m_platform->setText(utf8Text(string));
}

String* ClipboardObject::getHTML()
{
    checkRead();
    return nullptr;
}

void ClipboardObject::putHTML(String* html)
{
    checkWrite();
    checkNull(html, "html");
}

OxmObject* ClipboardObject::getRTF()
{
    checkRead();
    return nullptr;
}

void ClipboardObject::putRTF(OxmObject* rtf)
{
    checkWrite();
    checkNull(rtf, "rtf");
}

String* ClipboardObject::getURL()
{
    checkRead();
    return nullptr;
}

void ClipboardObject::putURL(String* url)
{
    checkWrite();
    checkNull(url, "url");
}

BitmapDataObject* ClipboardObject::getBitmapData()
{
    checkRead();
    return nullptr;
}

void ClipboardObject::putBitmapData(BitmapDataObject* bitmapData)
{
    checkWrite();
    checkNull(bitmapData, "bitmapData");
    // ArgumentError 2015 once its image is gone.
    bitmapData->checkValid(false);
}

OxmObject* ClipboardObject::getFileList()
{
    checkRead();
    return nullptr;
}

void ClipboardObject::nativePutFileList(OxmObject* osPaths)
{
    checkWrite();
    checkNull(osPaths, "osPaths");
}

OxmObject* ClipboardObject::nativeGetFilePromiseList()
{
    if (isGeneral())
        return nullptr;
    checkRead();
    return m_platform->getFilePromiseList();
}

void ClipboardObject::nativePutFilePromiseList(OxmObject* filePromises)
{
    if (isGeneral())
        return;
    checkWrite();
    checkNull(filePromises, "filePromises");
    m_platform->putFilePromiseList(filePromises);
}

ClipboardClass::ClipboardClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
ClipboardClass::ClipboardClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }
ClipboardClass::~ClipboardClass() = default;

bool ClipboardClass::gcTrace(KKgc::GC* gc, size_t cursor)
{
    ClassClosure::gcTrace(gc, cursor);
    gc->markPointer(m_general.get());
    return false;
}

ClipboardObject* ClipboardClass::get_generalClipboard()
{
    coreplayer::PlayerOxmCore* playerCore = static_cast<coreplayer::PlayerToplevel*>(toplevel())->playerCore();
    coreplayer::CorePlayer* player = playerCore ? playerCore->corePlayer() : nullptr;
    if (!player || !player->isRootPlayer())
        return nullptr;
    if (ClipboardObject* made = m_general.get())
        return made;
    if (!m_system)
        m_system = std::make_unique<platform::SystemClipboard>();
    Atom argv[1] = {atom()};
    auto* made = static_cast<ClipboardObject*>(atomPointer<OxmObject>(construct(0, argv)));
    made->makeGeneral(m_system.get());
    m_general = made;
    return made;
}

} // namespace qorex
