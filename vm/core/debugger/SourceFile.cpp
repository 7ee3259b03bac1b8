#include "vm/core/debugger/SourceFile.h"

#include "vm/core/names/CountedRelease.h"

namespace qorex {

using KKgc::GC;

namespace {

constexpr uint32_t kMethodListCapacity = 128;
constexpr uint32_t kSourceFileFlags = GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced;

} // namespace

SourceFile* SourceFile::create(GC* gc, String* name)
{
    auto* file = new (gc, kSourceFileFlags) SourceFile(gc);
    GC::writeBarrierRC(gc, file, &file->m_name, name);
    return file;
}

SourceFile::SourceFile(GC* gc) : m_methods(gc, kMethodListCapacity) { }

SourceFile::~SourceFile()
{
    releaseCountedSlot(&m_name);
}

bool SourceFile::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_name);
    m_methods.gcTrace(gc);
    return false;
}

bool SourceFile::setBreakpoint(int32_t line)
{
    if (!hasCode(line))
        return false;
    m_breakpoints.set(uint32_t(line));
    return true;
}

bool SourceFile::clearBreakpoint(int32_t line)
{
    if (!hasBreakpoint(line))
        return false;
    m_breakpoints.clear(uint32_t(line));
    return true;
}

void SourceFile::addLine(uint32_t line, MethodInfo* method)
{
    if (line > kMaxLine)
        return;
    if (m_methods.indexOf(method) < 0)
        m_methods.add(method);
    m_linesWithCode.set(line);
}

} // namespace qorex
