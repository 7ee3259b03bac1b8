#pragma once
// The object a reader gets in place of an object published by content of
// another security domain: a dynamic object of the reader's toplevel that
// forwards reads, calls and enumeration to the published object. Values
// read or returned are copied into the reader's toplevel, arguments into
// the published object's; functions arrive as proxy functions and errors
// thrown there are rethrown here as copies. Writes and deletes do nothing.

#include "vm/core/names/Multiname.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex {
class Exception;
class Toplevel;
}

namespace coreplayer {

class SandboxBridgeObject final : public qorex::OxmObject {
public:
    // A bridge of 'receiving' around 'target', published by code of
    // 'targetToplevel', with a type of its own.
    static SandboxBridgeObject* create(qorex::Toplevel* receiving, qorex::OxmObject* target,
                                       qorex::Toplevel* targetToplevel);

    SandboxBridgeObject(qorex::DispatchTable* vtable, qorex::OxmObject* delegate, qorex::OxmObject* target,
                        qorex::Toplevel* targetToplevel);
    ~SandboxBridgeObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    qorex::OxmObject* target() const;

    qorex::Atom callProperty(const qorex::Multiname& name, int32_t argc, qorex::Atom* argv) override;
    qorex::Atom getAtomProperty(qorex::Atom name) override;
    void setAtomProperty(qorex::Atom, qorex::Atom) override { }
    bool deleteAtomProperty(qorex::Atom) override { return false; }
    bool hasAtomProperty(qorex::Atom name) override;
    qorex::Atom getMultinameProperty(const qorex::Multiname& name) override;
    void setMultinameProperty(const qorex::Multiname&, qorex::Atom) override { }
    bool deleteMultinameProperty(const qorex::Multiname&) override { return false; }
    bool hasMultinameProperty(const qorex::Multiname& name) override;
    qorex::Atom nextName(int32_t index) override;
    qorex::Atom nextValue(int32_t index) override;
    int32_t nextNameIndex(int32_t index) override;

private:
    qorex::Toplevel* targetToplevel() const { return m_targetToplevel; }
    qorex::Multiname publicName(qorex::Atom name) const;
    // Rethrows the pending exception, copied into this bridge's toplevel.
    [[noreturn]] void rethrowHere(qorex::Exception* exception);

    qorex::Atom m_target;   // counted
    qorex::Toplevel* m_targetToplevel;
};

} // namespace coreplayer
