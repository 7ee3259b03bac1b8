#pragma once
// The display lists of one player, newest first, so that player-wide
// operations can visit them all. Adding or removing a list ends every
// registered iteration: its next call answers null.

#include <cstdint>

namespace coreplayer {

class DisplayList;
class DisplayListIterator;

class DisplayListManager {
public:
    DisplayListManager() = default;
    ~DisplayListManager();
    DisplayListManager(const DisplayListManager&) = delete;
    DisplayListManager& operator=(const DisplayListManager&) = delete;

    void add(DisplayList* list);
    void remove(DisplayList* list);
    int32_t count() const;

private:
    friend class DisplayListIterator;
    struct Element {
        DisplayList* list;
        Element* next;
    };
    void endIterations();

    Element* m_head = nullptr;
    DisplayListIterator* m_iterators = nullptr;
};

class DisplayListIterator {
public:
    DisplayListIterator(DisplayListManager& manager, bool registered);
    ~DisplayListIterator();
    DisplayListIterator(const DisplayListIterator&) = delete;
    DisplayListIterator& operator=(const DisplayListIterator&) = delete;

    // Null at the end, or once the manager's lists changed.
    DisplayList* next();
    void reset();

private:
    friend class DisplayListManager;
    DisplayListManager& m_manager;
    DisplayListManager::Element* m_current;
    bool m_registered;
    DisplayListIterator* m_nextIterator = nullptr;
};

} // namespace coreplayer
