#pragma once
// The core's namespace intern table: open addressing over a power-of-two
// block of slots (0 empty, else a Namespace*) keyed by the tagged URI word
// and the API version, probed from (word >> 3), then +7, +8, +9, ... It
// holds a counted reference to each namespace, weakly: before every sweep
// the unmarked namespaces are dropped and, when any was, the table is
// rebuilt at its capacity so that probe chains stay unbroken.

#include <cstdint>
#include <memory>

namespace KKgc { class GC; }

namespace qorex {

class Namespace;

class NamespaceTable {
public:
    static constexpr int32_t kInitialCapacity = 1024;

    explicit NamespaceTable(KKgc::GC* gc);
    ~NamespaceTable();
    NamespaceTable(const NamespaceTable&) = delete;
    NamespaceTable& operator=(const NamespaceTable&) = delete;

    // The interned namespace with this tagged URI word and API version, or null.
    Namespace* find(uintptr_t uriAndKind, int32_t apiVersion) const;
    // The interned namespace equal to 'ns', entering 'ns' when there is none.
    Namespace* intern(Namespace* ns);

    void purgeUnmarked();
    void clear();

    int32_t capacity() const { return m_capacity; }
    int32_t count() const { return m_count; }

private:
    class SweepHook;
    int32_t slotOf(uintptr_t uriAndKind, int32_t apiVersion) const;
    void rebuild(int32_t newCapacity);

    std::unique_ptr<uintptr_t[]> m_slots;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    std::unique_ptr<SweepHook> m_sweepHook;
};

} // namespace qorex
