#include "services/clipboard/ClipboardObject.h"

#include "platform/clipboard/SystemClipboard.h"
#include "player/core/player/CorePlayer.h"
#include "player/host/PlayerEntryGuard.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstring>

namespace qorex {

namespace {

constexpr const char* kTextFormat = "qri:text";

// The format names text when it begins with "qri:text".
bool isTextFormat(String* format)
{
    if (!format)
        return false;
    StringUtf8Copy copy(format);
    return copy.length() >= 8 && std::memcmp(copy.data(), kTextFormat, 8) == 0;
}

} // namespace

ClipboardObject::~ClipboardObject()
{
    // A private text goes with the object; the system's is never touched.
    m_privateText.reset();
}

bool ClipboardObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_textHandler.get());
    return false;
}

bool ClipboardObject::hasText()
{
    if (m_system)
        return m_system->hasText();
    return m_privateText && !m_privateText->empty();
}

std::optional<std::string> ClipboardObject::text()
{
    if (m_system)
        return m_system->text();
    return m_privateText;
}

void ClipboardObject::setText(const std::string& utf8)
{
    if (m_system)
        (void)m_system->setText(utf8);
    else
        m_privateText = utf8;
}

OxmObject* ClipboardObject::get_formats()
{
    Atom name = core()->strings().internConstantString(kTextFormat)->toAtom();
    return toplevel()->newArray(&name, hasText() ? 1 : 0);
}

void ClipboardObject::clear()
{
    m_textHandler = nullptr;
    setText(std::string());
}

void ClipboardObject::clearData(String* format)
{
    if (isTextFormat(format))
        clear();
}

void ClipboardObject::runTextHandler()
{
    OxmObject* handler = m_textHandler.get();
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::PlayerOxmCore* playerCore = top->playerCore();
    coreplayer::CorePlayer* player = playerCore ? playerCore->corePlayer() : nullptr;
    if (!handler || !player)
        return;
    OxmCore* c = core();
    coreplayer::PlayerEntryGuard::enter(*player, [&] {
        ExceptionFrame frame(c);
        try {
            Atom argv[1] = {kNullObjectAtom};
            const Atom result = handler->call(0, argv);
            if (!isNullOrUndefinedAtom(result)) {
                StringUtf8Copy copy(c->atomToString(result));
                setText(std::string(copy.data(), size_t(copy.length())));
            }
        } catch (const ScriptException&) {
            // The handler's error is dropped; the clipboard keeps what it had.
            frame.beginCatch();
        }
    });
}

Atom ClipboardObject::getData(String* format, String*)
{
    if (!isTextFormat(format))
        return kNullObjectAtom;
    runTextHandler();
    const std::optional<std::string> held = text();
    if (!held || held->empty())
        return kNullObjectAtom;
    return core()->strings().newStringUTF8(held->c_str(), int32_t(held->size()))->toAtom();
}

bool ClipboardObject::setData(String* format, Atom data, bool)
{
    if (!isTextFormat(format))
        return false;
    m_textHandler = nullptr;
    if (isNullOrUndefinedAtom(data)) {
        setText(std::string());
        return true;
    }
    StringUtf8Copy copy(core()->atomToString(data));
    setText(std::string(copy.data(), size_t(copy.length())));
    return true;
}

bool ClipboardObject::setDataHandler(String* format, OxmObject* handler, bool)
{
    if (!isTextFormat(format) || !handler)
        return false;
    m_textHandler = handler;
    return true;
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
