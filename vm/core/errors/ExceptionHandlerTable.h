#pragma once
// The exception handlers of a method body, in declaration order: a
// collected, exactly traced object holding its records after it, traced
// kTraceSlice records per call.

#include "gc/collector/GCObject.h"

#include <cstdint>

namespace qorex {

class Traits;

// A handler covers code offsets from <= offset < to and catches values of
// 'type' (null: every value) into a scope of 'scopeType', resuming at 'target'.
struct ExceptionHandler {
    Traits* type;
    Traits* scopeType;
    intptr_t target;
    intptr_t from;
    intptr_t to;

    bool covers(int32_t offset) const { return from <= offset && offset < to; }
};

class ExceptionHandlerTable final : public KKgc::GCTraceableObject {
public:
    static constexpr size_t kTraceSlice = 500;

    // A table of 'count' zeroed handlers on 'gc'.
    static ExceptionHandlerTable* create(KKgc::GC* gc, int32_t count);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t count() const { return m_count; }
    const ExceptionHandler& handler(int32_t index) const { return handlers()[index]; }
    void setHandler(int32_t index, Traits* type, Traits* scopeType, int32_t target, int32_t from, int32_t to);

private:
    ExceptionHandlerTable(KKgc::GC* gc, int32_t count) : m_gc(gc), m_count(count) { }
    ExceptionHandler* handlers() { return reinterpret_cast<ExceptionHandler*>(this + 1); }
    const ExceptionHandler* handlers() const { return reinterpret_cast<const ExceptionHandler*>(this + 1); }

    KKgc::GC* m_gc;
    int32_t m_count;
};

} // namespace qorex
