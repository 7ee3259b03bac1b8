#pragma once
// A property name: a local name with one namespace or a namespace set, and
// flags saying which parts come at run time. A value type of four words;
// inside a collected container it is written with copyFrom (counting
// barriers for the name and a single namespace, the plain barrier for a
// set). A multiname of the stack is set with the plain setters.

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class Namespace;
class NamespaceSet;
class String;
class ValuePrinter;

class Multiname {
public:
    static constexpr int32_t kAttribute = 0x01;
    static constexpr int32_t kQualified = 0x02;
    static constexpr int32_t kRuntimeNamespace = 0x04;
    static constexpr int32_t kRuntimeName = 0x08;
    static constexpr int32_t kNamespaceSet = 0x10;
    static constexpr int32_t kTypeName = 0x20;

    // Printing modes.
    static constexpr int kPrintFull = 0;       // verbose output
    static constexpr int kPrintNameOnly = 1;   // error messages: a set is left out
    static constexpr int kPrintSetOnly = 2;    // a set prints only its members

    Multiname() = default;
    Multiname(Namespace* ns, String* name, bool qualified = false);
    Multiname(NamespaceSet* set, String* name);
    Multiname(const Multiname&) = default;
    Multiname& operator=(const Multiname&) = default;

    String* name() const { return m_name; }
    int32_t flags() const { return m_flags; }
    int32_t typeParameter() const { return m_typeParameter; }
    bool isAttribute() const { return m_flags & kAttribute; }
    bool isQualified() const { return m_flags & kQualified; }
    bool isRuntimeNamespace() const { return m_flags & kRuntimeNamespace; }
    bool isRuntimeName() const { return m_flags & kRuntimeName; }
    bool hasNamespaceSet() const { return m_flags & kNamespaceSet; }
    bool isTypeName() const { return m_flags & kTypeName; }
    bool isAnyName() const { return !m_name && !isRuntimeName(); }
    bool isAnyNamespace() const { return !m_namespace && !isRuntimeNamespace(); }
    // A name and one namespace, nothing at run time, not an attribute.
    bool isPlainQName() const
    {
        return m_name && m_namespace && !hasNamespaceSet() && !isRuntimeName() && !isRuntimeNamespace() && !isAttribute();
    }

    // The single namespace (null for a set).
    Namespace* singleNamespace() const { return hasNamespaceSet() ? nullptr : static_cast<Namespace*>(m_namespace); }
    NamespaceSet* namespaceSet() const { return hasNamespaceSet() ? static_cast<NamespaceSet*>(m_namespace) : nullptr; }
    int32_t namespaceCount() const;
    // The single namespace, or member i of the set.
    Namespace* getNamespace(int32_t i = 0) const;

    // Plain stores, for a multiname outside collected memory.
    void setName(String* name) { m_name = name; }
    void setNamespace(Namespace* ns);
    void setNamespaceSet(NamespaceSet* set);
    void setFlags(int32_t flags) { m_flags = flags; }
    void setAttribute(bool on) { m_flags = on ? (m_flags | kAttribute) : (m_flags & ~kAttribute); }
    void setTypeParameter(int32_t index) { m_typeParameter = index; }

    // Whether this multiname names 'q' (a qualified name, or null); API versions play no part.
    bool matches(const Multiname* q) const;

    // Copies 'other' into this multiname, which lives in the collected 'container'.
    void copyFrom(KKgc::GC* gc, const void* container, const Multiname& other);
    // Releases a multiname in collected memory the way copyFrom holds it.
    void release();

    void print(ValuePrinter& printer, int mode = kPrintFull) const;

private:
    void printNamePart(ValuePrinter& printer) const;

    String* m_name = nullptr;
    void* m_namespace = nullptr;   // Namespace, or NamespaceSet with kNamespaceSet
    int32_t m_flags = 0;
    int32_t m_typeParameter = 0;
};

// A qualified name held as a (namespace, name) pair: the URI and "::" only
// for a public-kind namespace with a non-empty URI, then the name.
void printQualifiedName(ValuePrinter& printer, const Namespace* ns, const String* name);

} // namespace qorex
