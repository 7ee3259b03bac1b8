#pragma once
// The call stack as it was when an exception or error was made: a collected,
// exactly traced object with one four-word entry per frame, innermost first,
// and the text made from it once (cached, counted). The entries are traced
// kTraceSlice per call.

#include "gc/collector/GCObject.h"

#include <cstdint>

namespace qorex {

class MethodInfo;
class OxmCore;
class String;
class ValuePrinter;

class StackTrace final : public KKgc::GCTraceableObject {
public:
    static constexpr uintptr_t kPseudoFrame = 1;   // an entry for a native position
    static constexpr int32_t kFormattedDepth = 64;
    static constexpr size_t kTraceSlice = 500;

    // A method entry: method, code position, source file (counted), line; a
    // pseudo-frame: kPseudoFrame, code position and the two native words.
    struct Entry {
        uintptr_t method;
        uintptr_t position;
        uintptr_t third;
        uintptr_t fourth;

        bool isMethod() const { return method > kPseudoFrame; }
        MethodInfo* methodInfo() const { return isMethod() ? reinterpret_cast<MethodInfo*>(method) : nullptr; }
        String* sourceFile() const { return isMethod() ? reinterpret_cast<String*>(third) : nullptr; }
        int32_t line() const { return isMethod() ? int32_t(fourth) : 0; }
    };

    // A trace of 'depth' zeroed entries on the core's collector.
    static StackTrace* create(OxmCore* core, int32_t depth);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t depth() const { return m_depth; }
    const Entry& entry(int32_t index) const { return entries()[index]; }
    void setMethodEntry(int32_t index, MethodInfo* method, int32_t position, String* sourceFile, int32_t line);
    void setPseudoEntry(int32_t index, int32_t position, uintptr_t first, uintptr_t second);

    // One line per method entry of the first 64: "\tat " and the method's
    // name, then "[" source file ":" line "]" when it has a file, then " <"
    // and the name of the method's debug source when it has one; lines joined
    // by "\n". Made once, then cached.
    String* format(OxmCore* core);
    // A source name with each ';' written as the path separator (a backslash
    // when the name holds one, else '/'); a ';' directly after a separator or
    // another ';' is dropped.
    static void formatSourceName(const String* name, ValuePrinter& out);

private:
    explicit StackTrace(KKgc::GC* gc, int32_t depth) : m_gc(gc), m_depth(depth) { }

    // The entries follow the object.
    Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
    const Entry* entries() const { return reinterpret_cast<const Entry*>(this + 1); }

    KKgc::GC* m_gc;
    int32_t m_depth;
    String* m_text = nullptr;
};

} // namespace qorex
