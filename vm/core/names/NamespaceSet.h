#pragma once
// An immutable list of namespaces after one count word: the number of
// members shifted left by one, bit 0 set when a member is the public
// namespace. Members are held with the counting barrier.

#include "gc/collector/GCObject.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class Namespace;
class ValuePrinter;

class NamespaceSet final : public KKgc::GCTraceableObject {
public:
    // 'count' empty members (at least one), filled with setNamespace before use.
    static NamespaceSet* create(KKgc::GC* gc, int32_t count);
    static NamespaceSet* createSingle(KKgc::GC* gc, Namespace* ns);
    ~NamespaceSet() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t count() const { return int32_t(m_countWord >> 1); }
    bool containsPublic() const { return m_countWord & 1; }
    uintptr_t countWord() const { return m_countWord; }
    Namespace* namespaceAt(int32_t i) const { return m_namespaces[i]; }
    void setNamespace(KKgc::GC* gc, int32_t i, Namespace* ns);

    // "{" members by "," "}": the public namespace as "public", others by URI.
    void print(ValuePrinter& printer) const;
    // The members alone, separated by ",".
    void printMembers(ValuePrinter& printer) const;

private:
    explicit NamespaceSet(int32_t count) : m_countWord(uintptr_t(count) << 1) { }

    uintptr_t m_countWord;
    Namespace* m_namespaces[1];
};

} // namespace qorex
