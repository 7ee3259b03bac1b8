#pragma once
// The source files of one loaded block, in the order the block's debug
// instructions name them, found by name.

#include "gc/collector/GCObject.h"
#include "gc/containers/GCList.h"

#include <cstdint>

namespace qorex {

class HeapHashtable;
class OxmCore;
class SourceFile;
class String;

class TvxFile : public KKgc::GCTraceableObject {
public:
    // 'blockLength': the block's size in bytes.
    static TvxFile* create(OxmCore* core, int32_t blockLength);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    virtual int32_t sourceCount() const { return int32_t(m_sources.length()); }
    virtual SourceFile* sourceAt(int32_t index) const { return m_sources.get(uint32_t(index)); }
    virtual int32_t size() const { return m_size; }

    // The source of that name, or null.
    SourceFile* sourceNamed(String* name) const;
    // The source of that name, made and added when new.
    SourceFile* addSource(String* name);

private:
    TvxFile(OxmCore* core, int32_t blockLength);

    OxmCore* m_core;
    KKgc::GCList<SourceFile> m_sources;
    HeapHashtable* m_byName = nullptr;   // interned name -> index in m_sources
    int32_t m_size;
};

} // namespace qorex
