#pragma once
// The core's namespace intern table: InternSlots keyed by the tagged URI word
// and the API version, spread by (word >> 3). It drops the unmarked
// namespaces before every sweep through its own collector hook.

#include "vm/core/intern/InternSlots.h"

#include <cstdint>
#include <memory>

namespace KKgc { class GC; }

namespace qorex {

class Namespace;

class NamespaceTable {
public:
    static constexpr int32_t kInitialCapacity = InternSlots::kInitialCapacity;

    explicit NamespaceTable(KKgc::GC* gc);
    ~NamespaceTable();
    NamespaceTable(const NamespaceTable&) = delete;
    NamespaceTable& operator=(const NamespaceTable&) = delete;

    // The interned namespace with this tagged URI word and API version, or null.
    Namespace* find(uintptr_t uriAndKind, int32_t apiVersion) const;
    // The interned namespace equal to 'ns', entering 'ns' when there is none.
    Namespace* intern(Namespace* ns);

    void purgeUnmarked() { m_slots.purgeUnmarked(); }
    void clear() { m_slots.clear(); }

    int32_t capacity() const { return m_slots.capacity(); }
    int32_t count() const { return m_slots.count(); }

private:
    class SweepHook;
    int32_t slotOf(uintptr_t uriAndKind, int32_t apiVersion) const;

    InternSlots m_slots;
    std::unique_ptr<SweepHook> m_sweepHook;
};

} // namespace qorex
