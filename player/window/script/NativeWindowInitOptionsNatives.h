#pragma once
// The native half of zolvo.display::NativeWindowInitOptions: one options
// record per object and the owner window. A string that names no code
// raises ArgumentError 2004 and leaves the record as it was.

#include "player/window/WindowOptions.h"
#include "gc/barriers/RCPtr.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/NativeFields.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex {

class NativeWindowInitOptionsClass final : public ClassClosure {
public:
    explicit NativeWindowInitOptionsClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    NativeWindowInitOptionsClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance)
    { }
};

class NativeWindowInitOptionsObject final : public OxmObject {
public:
    using OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    String* get_type();
    void set_type(String* value);
    String* get_systemChrome();
    void set_systemChrome(String* value);
    String* get_renderMode();
    void set_renderMode(String* value);
    bool get_transparent() { return m_options.transparent; }
    void set_transparent(bool value) { m_options.transparent = value; }
    bool get_minimizable() { return m_options.minimizable; }
    void set_minimizable(bool value) { m_options.minimizable = value; }
    bool get_maximizable() { return m_options.maximizable; }
    void set_maximizable(bool value) { m_options.maximizable = value; }
    bool get_resizable() { return m_options.resizable; }
    void set_resizable(bool value) { m_options.resizable = value; }

    const coreplayer::WindowOptions& options() const { return m_options; }

private:
    QX_NATIVE_FIELDS;
    // Stores through 'set' or raises ArgumentError 2004 (null names no code).
    void store(bool (coreplayer::WindowOptions::*set)(std::string_view), String* value);
    String* interned(const char* name);

    coreplayer::WindowOptions m_options;
    KKgc::RCPtr<OxmObject> m_owner;
};

} // namespace qorex
