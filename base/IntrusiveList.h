#pragma once
// A doubly linked list threaded through two pointer members of its nodes,
// 'Next' and 'Prev' (pointers to members of T or of a base of T; a 'void*'
// member holds a T*). The list owns nothing: it holds its first and last
// node, and both ends are null-terminated. A node is on at most one list of
// a pair of members at a time; off every list its links are null.
//
// Unlinking checks that the neighbours point back at the node and stops
// the process when they do not: a broken link means corrupted memory.

#include "base/FatalStop.h"

#include <cstddef>

namespace base {

template<class T, auto Next, auto Prev>
class IntrusiveList {
public:
    IntrusiveList() = default;
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    T* first() const { return m_first; }
    T* last() const { return m_last; }
    bool empty() const { return !m_first; }

    static T* next(const T* node) { return static_cast<T*>(node->*Next); }
    static T* prev(const T* node) { return static_cast<T*>(node->*Prev); }

    // Whether 'node' is on this list (its links alone cannot tell the
    // first node of this list from a node of none).
    bool contains(const T* node) const { return prev(node) || m_first == node; }

    void pushFront(T* node)
    {
        node->*Prev = nullptr;
        node->*Next = m_first;
        if (m_first)
            m_first->*Prev = node;
        else
            m_last = node;
        m_first = node;
    }

    void pushBack(T* node)
    {
        node->*Next = nullptr;
        node->*Prev = m_last;
        if (m_last)
            m_last->*Next = node;
        else
            m_first = node;
        m_last = node;
    }

    // Takes 'node' off the list and clears its links; false, with nothing
    // changed, when it is not on this list.
    bool remove(T* node)
    {
        T* before = prev(node);
        T* after = next(node);
        if (before) {
            if (next(before) != node)
                brokenLink();
            before->*Next = after;
        } else if (m_first == node) {
            m_first = after;
        } else {
            return false;
        }
        if (after) {
            if (prev(after) != node)
                brokenLink();
            after->*Prev = before;
        } else {
            if (m_last != node)
                brokenLink();
            m_last = before;
        }
        node->*Next = nullptr;
        node->*Prev = nullptr;
        return true;
    }

    // The first node, taken off the list; null when it is empty.
    T* popFront()
    {
        T* node = m_first;
        if (node)
            remove(node);
        return node;
    }

    // Forgets every node without touching them.
    void reset() { m_first = m_last = nullptr; }

    // Walks first to last; the node at hand may not be removed.
    class Iterator {
    public:
        explicit Iterator(T* node) : m_node(node) { }
        T* operator*() const { return m_node; }
        Iterator& operator++()
        {
            m_node = next(m_node);
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_node == other.m_node; }

    private:
        T* m_node;
    };
    Iterator begin() const { return Iterator(m_first); }
    Iterator end() const { return Iterator(nullptr); }

private:
    [[noreturn]] static void brokenLink() { fatalStopWithMessage("Linked list is corrupt"); }

    T* m_first = nullptr;
    T* m_last = nullptr;
};

} // namespace base
