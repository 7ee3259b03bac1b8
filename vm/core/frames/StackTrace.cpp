/*
 * Stores a call-stack snapshot in entries behind the object and turns it into text on request.
 * Entries are filled by index after create; the first format call keeps its result, so entries set
 * later do not show in the text. Method entries hold collector pointers and pseudo-entries raw
 * numbers, and tracing, the setters and formatting depend on telling them apart.
 */
#include "vm/core/frames/StackTrace.h"

#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"

#include <algorithm>

namespace qorex {

using KKgc::GC;

StackTrace* StackTrace::create(OxmCore* core, int32_t depth)
{
    GC* gc = core->gc();
    size_t entryBytes = size_t(std::max(depth, 0)) * sizeof(Entry);
    void* memory = gc->allocExtra(sizeof(StackTrace), entryBytes,
                                  GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced);
    return new (memory) StackTrace(gc, std::max(depth, 0));
}

bool StackTrace::gcTrace(GC* gc, size_t cursor)
{
    if (cursor == 0)
        gc->markPointer(m_text);
    size_t begin = cursor * kTraceSlice;
    size_t end = std::min<size_t>(begin + kTraceSlice, size_t(m_depth));
    for (size_t i = begin; i < end; ++i) {
        const Entry& e = entries()[i];
        // A pseudo-entry's third word is a native position, not a String, so it must not be
        // marked; entries still zero are skipped as well.
        if (e.isMethod()) {
            gc->markPointer(e.methodInfo());
            gc->markPointer(e.sourceFile());
        }
    }
    return end < size_t(m_depth);
}

void StackTrace::setMethodEntry(int32_t index, MethodInfo* method, int32_t position, String* sourceFile, int32_t line)
{
    Entry& e = entries()[index];
    GC::writeBarrier(m_gc, this, &e.method, method);
    e.position = uintptr_t(uint32_t(position));
    GC::writeBarrierRC(m_gc, this, &e.third, sourceFile);
    // Going through uint32_t avoids sign extension: -1 is stored as 0xFFFFFFFF, and line() narrows
    // it back to -1.
    e.fourth = uintptr_t(uint32_t(line));
}

void StackTrace::setPseudoEntry(int32_t index, int32_t position, uintptr_t first, uintptr_t second)
{
    Entry& e = entries()[index];
    e.method = kPseudoFrame;
    e.position = uintptr_t(uint32_t(position));
    e.third = first;
    e.fourth = second;
}

String* StackTrace::format(OxmCore* core)
{
    if (m_text)
        return m_text;
    StringBuffer out(core);
    // The limit counts pseudo-entries too: with 10 of them among the first 64, at most 54 lines
    // come out.
    int32_t count = std::min(m_depth, kFormattedDepth);
    // A flag rather than a test of i, since skipped pseudo-entries may come first and must not
    // leave a leading newline.
    bool first = true;
    for (int32_t i = 0; i < count; ++i) {
        const Entry& e = entries()[i];
        if (!e.isMethod())
            continue;
        if (!first)
            out.writeCString("\n");
        first = false;
        const CoreHooks& hooks = core->hooks();
        out.writeCString("\tat ").writeString(hooks.methodName(e.methodInfo()));
        if (String* file = e.sourceFile()) {
            out.writeChar('[');
            formatSourceName(file, out);
            out.writeChar(':').writeInt(e.line()).writeChar(']');
        }
        if (String* source = hooks.debugSourceName(e.methodInfo()))
            out.writeCString(" <").writeString(source).writeChar('>');
    }
    String* text = out.length() ? out.toString() : core->strings().emptyString();
    GC::writeBarrierRC(m_gc, this, &m_text, text);
    return text;
}

void StackTrace::formatSourceName(const String* name, ValuePrinter& out)
{
    const int32_t length = name->length();
    char16_t separator = u'/';
    for (int32_t i = 0; i < length; ++i) {
        if (name->codeUnitAt(i) == u'\\') {
            separator = u'\\';
            break;
        }
    }
    char16_t previous = 0;
    for (int32_t i = 0; i < length; ++i) {
        char16_t unit = name->codeUnitAt(i);
        if (unit == u';') {
            // The test looks at the previous input unit, not the written one: C:\a;b;;c becomes
            // C:\a\b\c and a/;b becomes a/b, but a;/b gives a//b.
            if (previous != u';' && previous != u'/' && previous != u'\\')
                out.writeCodePoint(separator);
        } else {
            out.writeCodePoint(unit);
        }
        previous = unit;
    }
}

} // namespace qorex
