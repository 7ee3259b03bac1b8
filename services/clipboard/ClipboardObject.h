#pragma once
// The native halves of Clipboard: the class object holds the system
// clipboard (made on first use) and the general Clipboard object; each
// object is of one kind, general (the system's text) or private (a text of
// its own). Going away, a private object drops its text; a general one
// leaves the system's clipboard as it is (collecting it must not empty the
// user's clipboard).

#include "gc/barriers/GCMember.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <memory>
#include <optional>
#include <string>

namespace platform { class SystemClipboard; }

namespace qorex {

class ClipboardClass;

class ClipboardObject final : public OxmObject {
public:
    using OxmObject::OxmObject;
    ~ClipboardObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    OxmObject* get_formats();
    void clear();
    void clearData(String* format);
    Atom getData(String* format, String* transferMode);
    bool setData(String* format, Atom data, bool serializable);
    bool setDataHandler(String* format, OxmObject* handler, bool serializable);

    // Made by the class object, before any script sees the object.
    void makeGeneral(platform::SystemClipboard* system) { m_system = system; }
    bool isGeneral() const { return m_system != nullptr; }

private:
    bool hasText();
    std::optional<std::string> text();
    void setText(const std::string& utf8);
    // Runs the deferred handler inside the player's entry guard.
    void runTextHandler();

    platform::SystemClipboard* m_system = nullptr;   // the class object's; null for a private one
    std::optional<std::string> m_privateText;
    KKgc::GCMember<OxmObject> m_textHandler;
};

class ClipboardClass final : public ClassClosure {
public:
    explicit ClipboardClass(DispatchTable* cvtable);
    ClipboardClass(DispatchTable* cvtable, CreateInstanceProc createInstance);
    ~ClipboardClass() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    ClipboardObject* get_generalClipboard();

private:
    std::unique_ptr<platform::SystemClipboard> m_system;
    KKgc::GCMember<ClipboardObject> m_general;
};

} // namespace qorex
