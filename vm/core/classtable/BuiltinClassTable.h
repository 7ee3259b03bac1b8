#pragma once
// The class objects of the builtin library for one toplevel, one slot per
// class id (BuiltinClassId), filled when a class object is made: eagerly by
// setClass, or on the first getClass. Slots only go from empty to filled.
//
// Making a class object means finding the global object that defines the
// class's name (running its script) and reading the property; that is the
// BuiltinClassSource's work until method environments and toplevels exist.

#include "gc/collector/GCObject.h"
#include "vm/core/builtins/BuiltinClassId.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class ClassClosure;
class Multiname;
class PoolObject;

class BuiltinClassSource {
public:
    virtual ~BuiltinClassSource() = default;
    // The class object defined under 'name' (a qualified name of the
    // builtin pool), made on the way; null when it cannot be made.
    virtual ClassClosure* findClass(const Multiname& name) = 0;
};

class BuiltinClassTable final : public KKgc::GCTraceableObject {
public:
    // One slot per class of 'builtinPool'; 'source' outlives the table.
    static BuiltinClassTable* create(KKgc::GC* gc, PoolObject* builtinPool, BuiltinClassSource* source);
    ~BuiltinClassTable() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    uint32_t count() const { return m_count; }
    // Keeps a filled slot as it is; ids beyond the pool's classes are ignored.
    void setClass(BuiltinClassId id, ClassClosure* classObject);
    // The class object of 'id', made on first request. A class that cannot
    // be made logs "builtin class <id> could not be made" and takes the
    // heap's out-of-memory abort.
    // Records 'classObject' under 'id' while that slot is empty, when its
    // type is the builtin block's class 'id' (a class object whose
    // construction needs its own class: Function makes a function).
    void recordEarly(BuiltinClassId id, ClassClosure* classObject);
    ClassClosure* getClass(BuiltinClassId id)
    {
        ClassClosure* c = madeClass(id);
        return c ? c : makeClass(id);
    }

    // The class object of 'id' when made already, else null; makes nothing.
    ClassClosure* madeClass(BuiltinClassId id) { return uint32_t(id) < m_count ? slots()[int32_t(id)] : nullptr; }

private:
    BuiltinClassTable(PoolObject* pool, BuiltinClassSource* source, uint32_t count)
        : m_pool(pool), m_source(source), m_count(count) { }
    ClassClosure** slots() { return reinterpret_cast<ClassClosure**>(this + 1); }
    ClassClosure* makeClass(BuiltinClassId id);

    PoolObject* m_pool;
    BuiltinClassSource* m_source;
    uint32_t m_count;
};

} // namespace qorex
