#pragma once
// A debugger client's view of one active method: its source position, the
// receiver, arguments and locals of its register block. Made per request
// by Debugger::frameAt and valid while its call-stack entry is linked.
// Every operation answers false for an entry with no method or no
// register block.

#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class CallStackEntry;
class Debugger;
class SourceFile;

class DebugFrame : public KKgc::GCTraceableObject {
public:
    static DebugFrame* create(KKgc::GC* gc, CallStackEntry* entry, Debugger* debugger, int32_t depth);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    CallStackEntry* entry() const { return m_entry; }
    int32_t depth() const { return m_depth; }

    // True when the line is positive and its file is known.
    virtual bool sourceLocation(SourceFile** file, int32_t* line) const;
    // Registers 1 to the parameter count: a new collected array of *count atoms.
    virtual bool arguments(Atom** values, int32_t* count) const;
    // The registers after the parameters; a kept arguments object or rest
    // array is the first, as an object atom.
    virtual bool locals(Atom** values, int32_t* count) const;
    // Argument 'index' (0 the first parameter), coerced to its type.
    virtual bool setArgument(int32_t index, Atom value) const;
    // Local 'index'; a kept arguments object or rest array cannot be written.
    virtual bool setLocal(int32_t index, Atom value) const;
    // Register 0; undefined when unavailable.
    virtual bool receiver(Atom* value) const;

private:
    DebugFrame(CallStackEntry* entry, int32_t depth) : m_entry(entry), m_depth(depth) { }
    bool isReadable() const;
    bool readRange(int32_t first, int32_t end, bool tagFirstAsObject, Atom** values, int32_t* count) const;

    CallStackEntry* m_entry;
    Debugger* m_debugger = nullptr;
    int32_t m_depth;
};

} // namespace qorex
