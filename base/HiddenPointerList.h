#pragma once
// Identities kept in order, newest first, none of them a reference (each is
// a HiddenPointer): the instances of a class that their holder lists
// without keeping any of them alive. An instance adds itself when it is
// made and removes itself when it goes.

#include "base/HiddenPointer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace base {

class HiddenPointerList {
public:
    void addFirst(const void* p) { m_items.insert(m_items.begin(), HiddenPointer(p)); }
    // False when 'p' is not listed.
    bool remove(const void* p)
    {
        const auto found = std::find(m_items.begin(), m_items.end(), HiddenPointer(p));
        if (found == m_items.end())
            return false;
        m_items.erase(found);
        return true;
    }
    // The position from the newest (0); -1 when not listed.
    int64_t indexOf(const void* p) const
    {
        const auto found = std::find(m_items.begin(), m_items.end(), HiddenPointer(p));
        return found == m_items.end() ? -1 : int64_t(found - m_items.begin());
    }
    size_t size() const { return m_items.size(); }

private:
    std::vector<HiddenPointer> m_items;
};

} // namespace base
