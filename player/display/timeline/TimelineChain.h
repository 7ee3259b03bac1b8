#pragma once
// A chain of timelines, newest first, walked by registered cursors while
// timelines are pushed and removed. Freeing a node moves every cursor that
// stands on it to its successor.

#include <cstdint>

namespace coreplayer {

class ListedTimeline;
class TimelineChainCursor;

class TimelineChain {
public:
    struct Node {
        ListedTimeline* timeline;
        Node* next;
    };

    TimelineChain() = default;
    ~TimelineChain();
    TimelineChain(const TimelineChain&) = delete;
    TimelineChain& operator=(const TimelineChain&) = delete;

    void push(ListedTimeline* timeline);
    // Unlinks and frees the first node holding 'timeline'; false when none.
    bool remove(ListedTimeline* timeline);
    bool contains(const ListedTimeline* timeline) const;
    Node* head() const { return m_head; }

private:
    friend class TimelineChainCursor;
    void freeNode(Node* node);

    Node* m_head = nullptr;
    TimelineChainCursor* m_cursors = nullptr;
};

class TimelineChainCursor {
public:
    explicit TimelineChainCursor(TimelineChain& chain);
    ~TimelineChainCursor() { unregister(); }
    TimelineChainCursor(const TimelineChainCursor&) = delete;
    TimelineChainCursor& operator=(const TimelineChainCursor&) = delete;

    // The current node's timeline, then advances; null at the end.
    ListedTimeline* next();
    void unregister();

private:
    friend class TimelineChain;
    TimelineChain* m_chain;
    TimelineChain::Node* m_current;
    TimelineChainCursor* m_nextCursor;
};

} // namespace coreplayer
