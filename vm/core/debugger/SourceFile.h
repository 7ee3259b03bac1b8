#pragma once
// One source file of a loaded block: its name, the methods with code in
// it, and two line sets: lines that have code and lines with a breakpoint.
// Line n is bit n of a set; a line beyond a set has neither.

#include "gc/collector/GCObject.h"
#include "gc/containers/GCList.h"
#include "vm/core/debugger/BitSet.h"

#include <cstdint>

namespace qorex {

class MethodInfo;
class String;

class SourceFile : public KKgc::GCTraceableObject {
public:
    // 'name' an interned string.
    static SourceFile* create(KKgc::GC* gc, String* name);
    ~SourceFile() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    virtual String* name() const { return m_name; }
    virtual int32_t functionCount() const { return int32_t(m_methods.length()); }
    virtual MethodInfo* functionAt(int32_t index) const { return m_methods.get(uint32_t(index)); }
    // True when the line has code (its breakpoint bit is then set).
    virtual bool setBreakpoint(int32_t line);
    // True when the line had a breakpoint (it is cleared).
    virtual bool clearBreakpoint(int32_t line);
    void clearAllBreakpoints() { m_breakpoints.clearAll(); }

    bool hasBreakpoint(int32_t line) const { return line >= 0 && m_breakpoints.get(uint32_t(line)); }
    bool hasCode(int32_t line) const { return line >= 0 && m_linesWithCode.get(uint32_t(line)); }
    // Lines beyond this are refused, so a block cannot make the sets huge.
    static constexpr uint32_t kMaxLine = uint32_t(1) << 24;
    // A debug line of 'method': the method joins the list once, the line gets code.
    void addLine(uint32_t line, MethodInfo* method);

private:
    SourceFile(KKgc::GC* gc);

    String* m_name = nullptr;   // counted
    KKgc::GCList<MethodInfo> m_methods;
    BitSet m_linesWithCode;
    BitSet m_breakpoints;
};

} // namespace qorex
