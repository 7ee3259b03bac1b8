#include "vm/core/debugger/TvxFile.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/debugger/SourceFile.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

using KKgc::GC;

namespace {

constexpr uint32_t kSourceListCapacity = 128;
constexpr uint32_t kNameTableCapacity = 2;
constexpr uint32_t kTvxFileFlags = GC::kZero | GC::kContainsPointers | GC::kExactlyTraced;

} // namespace

TvxFile* TvxFile::create(OxmCore* core, int32_t blockLength)
{
    auto* file = new (core->gc(), kTvxFileFlags) TvxFile(core, blockLength);
    GC::writeBarrier(core->gc(), file, &file->m_byName, HeapHashtable::create(core->gc(), kNameTableCapacity));
    return file;
}

TvxFile::TvxFile(OxmCore* core, int32_t blockLength)
    : m_core(core), m_sources(core->gc(), kSourceListCapacity), m_size(blockLength)
{
}

bool TvxFile::gcTrace(GC* gc, size_t)
{
    m_sources.gcTrace(gc);
    gc->markPointer(m_byName);
    return false;
}

SourceFile* TvxFile::sourceNamed(String* name) const
{
    if (!name)
        return nullptr;
    Atom index = m_byName->get(m_core->strings().internString(name)->toAtom());
    return isIntegerAtom(index) ? m_sources.get(uint32_t(integerAtomValue(index))) : nullptr;
}

SourceFile* TvxFile::addSource(String* name)
{
    if (SourceFile* known = sourceNamed(name))
        return known;
    String* interned = m_core->strings().internString(name);
    SourceFile* file = SourceFile::create(m_core->gc(), interned);
    m_sources.add(file);
    m_byName->add(interned->toAtom(), m_core->intToAtom(int32_t(m_sources.length() - 1)));
    return file;
}

} // namespace qorex
