#pragma once
// The name of a node outside the public namespace, with the notification
// function an element may carry. Local name and namespace are counted
// references; the function is an atom (null object when none).

#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"

namespace qorex {

class Namespace;
class String;

class E4XNameRecord final : public KKgc::GCTraceableObject {
public:
    static E4XNameRecord* create(KKgc::GC* gc, String* localName, Namespace* ns);
    ~E4XNameRecord() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    String* localName() const { return m_localName; }
    Namespace* nameNamespace() const { return m_namespace; }
    Atom notification() const { return m_notification; }

    void setName(KKgc::GC* gc, String* localName, Namespace* ns);
    void setNotification(KKgc::GC* gc, Atom function);
    size_t bytesUsed() const;

private:
    E4XNameRecord() = default;

    String* m_localName = nullptr;
    Namespace* m_namespace = nullptr;
    Atom m_notification = kNullObjectAtom;
};

} // namespace qorex
