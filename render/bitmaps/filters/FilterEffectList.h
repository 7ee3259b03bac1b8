#pragma once
// A display node's filters in drawing order: an intrusive list through the
// effects' own links. The list owns its effects.

#include <cstdint>
#include <memory>

namespace render {

class FilterEffect;

class FilterEffectList {
public:
    FilterEffectList() = default;
    ~FilterEffectList() { clear(); }
    FilterEffectList(const FilterEffectList&) = delete;
    FilterEffectList& operator=(const FilterEffectList&) = delete;

    // Links the effect at the tail.
    void append(std::unique_ptr<FilterEffect> effect);
    // Deletes every effect.
    void clear();
    // Becomes a list of clones of other's effects (nothing for itself).
    void assign(const FilterEffectList& other);
    // Equal effects in the same order.
    bool equals(const FilterEffectList& other) const;

    FilterEffect* head() const { return m_head; }
    FilterEffect* tail() const { return m_tail; }
    int32_t count() const { return m_count; }
    // Changes with every append, clear and assign.
    uint32_t revision() const { return m_revision; }

private:
    FilterEffect* m_head = nullptr;
    FilterEffect* m_tail = nullptr;
    int32_t m_count = 0;
    uint32_t m_revision = 0;
};

} // namespace render
