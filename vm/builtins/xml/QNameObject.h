#pragma once
// A QName value: a local name (null for the any-name "*") and a namespace
// (null for any namespace, or a namespace set carried over from a property
// name), with the attribute flag. The multiname is held with the counting
// barriers; the object never changes after construction.

#include "vm/core/names/Multiname.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex {

class Namespace;
class QNameClass;

class QNameObject final : public OxmObject {
public:
    // A copy of 'name' (a run-time part is dropped).
    static QNameObject* create(QNameClass* cls, const Multiname& name);
    // The local name of 'nameValue' (a QName's, "" for undefined, else the
    // interned ToString; "*" the any-name) in 'ns' (interned), or in any
    // namespace when 'ns' is null.
    static QNameObject* createInNamespace(QNameClass* cls, Namespace* ns, Atom nameValue, bool attribute);
    // A QName value copied; "*" (or undefined's "") otherwise: the any-name in
    // any namespace for "*", else the name in the running code's default XML
    // namespace (TypeError 1082 when none is set).
    static QNameObject* createFromValue(QNameClass* cls, Atom nameValue, bool attribute);

    QNameObject(DispatchTable* vtable, OxmObject* delegate);
    ~QNameObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    const Multiname& name() const { return m_name; }
    // The object of a QName value, else null.
    static QNameObject* fromAtom(Atom value);

    // ---- Natives. ----
    // The local name, "*" for the any-name.
    String* get_localName();
    // Null for any namespace, "" for a set of several, else the URI.
    Atom get_uri();
    // The text of the TV3 toString: the local name for the URI ""; "*::"
    // and the name for any namespace; else the URI (less a last code unit
    // in U+E000..U+F8FF), "::" and the name.
    String* qualifiedText();

    // for-in gives "uri", "localName"; for-each the local name, then the URI.
    int32_t nextNameIndex(int32_t index) override;
    Atom nextName(int32_t index) override;
    Atom nextValue(int32_t index) override;

private:
    void setName(const Multiname& name);
    Multiname m_name;
};

} // namespace qorex
