#pragma once
// What every script object of a 3D resource keeps: the counted reference
// to its core resource (null once disposed, and in an object no creation
// method made), where its records go, and the dispose step that script
// code and the collector share.

#include "render/3d/core/RenderResource3D.h"
#include "render/3d/script/Context3DRecords.h"

namespace coreplayer {

// The dispose record of one kind of resource.
struct DisposeRecord {
    const char* label;
    const char* type;
    const char* idField;
};

template <class Core>
class ScriptResource3D {
public:
    // Takes over the reference of a core just made.
    void adopt(Core* core, Context3DRecords* records)
    {
        m_core.adopt(core);
        m_records = records;
    }
    Core* core() const { return m_core.get(); }
    Context3DRecords* records() const { return m_records; }

    // Dispose (byCollector false) or the finaliser (true): the record naming
    // 'owner', then the reference goes. False when it was already gone. The
    // finaliser also tells the records that 'owner' has ended.
    bool release(const void* owner, const DisposeRecord& record, bool byCollector)
    {
        const bool held = bool(m_core);
        if (held) {
            writeContext3DRecord(m_records, record.label, record.type,
                                 { Context3DField::id(record.idField, owner),
                                   Context3DField::boolean("disposedByGC", byCollector) });
            m_core->waitUntilIdle();
            m_core.reset();
        }
        if (byCollector && m_records)
            m_records->forget(owner);
        return held;
    }

private:
    render::ResourceRef<Core> m_core;
    Context3DRecords* m_records = nullptr;
};

} // namespace coreplayer
