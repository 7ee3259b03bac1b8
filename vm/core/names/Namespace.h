#pragma once
// A namespace: a prefix atom, the URI string with the kind in its low three
// bits, and the API version it was made for. Counted; the prefix and the
// URI are held with the counting barriers.
//
// Prefix: undefined for a namespace made from a URI, the empty string for
// the empty URI, a prefix string when made by script, the null string atom
// for a private namespace (which equals only itself).

#include "gc/collector/RCObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/strings/String.h"

#include <cstdint>

namespace qorex {

class OxmCore;
class ValuePrinter;

enum class NamespaceKind : uint32_t {
    Public = 0,
    Protected = 1,
    Internal = 2,
    Private = 3,
    Explicit = 4,
    StaticProtected = 5,
};

class Namespace final : public KKgc::RCObject {
public:
    static constexpr uintptr_t kKindMask = 7;

    static Namespace* create(KKgc::GC* gc, Atom prefix, String* uri, NamespaceKind kind, int32_t apiVersion);
    ~Namespace() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    Atom prefix() const { return m_prefix; }
    String* uri() const { return reinterpret_cast<String*>(m_uriAndKind & ~kKindMask); }
    NamespaceKind kind() const { return NamespaceKind(m_uriAndKind & kKindMask); }
    uintptr_t uriAndKind() const { return m_uriAndKind; }
    int32_t apiVersion() const { return m_apiVersion; }
    Atom toAtom() const { return reinterpret_cast<Atom>(this) | AtomTag::kNamespace; }

    bool isPrivate() const { return isNullAtom(m_prefix); }
    bool isPublic() const
    {
        String* u = uri();
        return kind() == NamespaceKind::Public && u && u->isEmpty();
    }
    bool hasPrefix() const;   // a non-empty interned string
    bool equals(const Namespace* other) const;
    void print(ValuePrinter& printer) const;   // the URI, "null" for none
    size_t bytesUsed() const;

    // For-in over a namespace value: index 1 "uri", index 2 "prefix".
    static int32_t nextNameIndex(int32_t index) { return index < 2 ? index + 1 : 0; }
    // The name at 'index' ("uri" or "prefix"), else the null string atom.
    Atom nameAt(OxmCore* core, int32_t index) const;
    Atom valueAt(int32_t index) const;

private:
    Namespace(int32_t apiVersion) : m_apiVersion(apiVersion) { }

    Atom m_prefix = 0;
    uintptr_t m_uriAndKind = 0;
    int32_t m_apiVersion;
};

} // namespace qorex
