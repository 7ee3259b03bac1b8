#pragma once
// An owning doubly linked list of tags (through KmxTag::next and prev), the
// shape of every forward queue and back buffer: oldest at the head. Moving
// tags between lists relinks them; nothing is copied.

#include "media/stream/tags/KmxTag.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace media::stream {

class TagList {
public:
    TagList() = default;
    ~TagList() { clear(); }
    TagList(const TagList&) = delete;
    TagList& operator=(const TagList&) = delete;

    KmxTag* head() const { return m_head; }
    KmxTag* tail() const { return m_tail; }
    bool empty() const { return m_head == nullptr; }
    size_t count() const { return m_count; }

    void pushBack(std::unique_ptr<KmxTag> tag) { insertBefore(nullptr, std::move(tag)); }
    void pushFront(std::unique_ptr<KmxTag> tag) { insertBefore(m_head, std::move(tag)); }
    // Before 'at' (a tag of this list), or at the end when 'at' is null.
    void insertBefore(KmxTag* at, std::unique_ptr<KmxTag> tag);
    // Unlinks 'tag' (of this list); the caller owns it.
    std::unique_ptr<KmxTag> unlink(KmxTag* tag);
    std::unique_ptr<KmxTag> popFront() { return m_head ? unlink(m_head) : nullptr; }
    // Deletes every tag.
    void clear();
    // Deletes 'from' (of this list) and every tag after it.
    void eraseFrom(KmxTag* from);
    // Moves every tag of 'front' before this list's head; 'front' ends empty.
    void prependAll(TagList& front);
    // Moves the tags before 'at' (of this list; null: all of them) to the
    // end of 'to'.
    void moveFrontTo(KmxTag* at, TagList& to);

private:
    KmxTag* m_head = nullptr;
    KmxTag* m_tail = nullptr;
    size_t m_count = 0;
};

// A list's tail time minus its head time: 1 when they are equal or the
// head has no time, 0 when the list is empty.
uint32_t tagListSpan(const TagList& list);
// The data bytes of every tag of a list.
uint64_t tagListBytes(const TagList& list);

// A limit that bounds nothing.
constexpr uint32_t kNoTagLimit = 0xFFFFFFFF;

// Appends 'tag' to a list bounded by 'limit' (kNoTagLimit: unbounded): with
// 'limit' tags or more held, the 'dropCount' oldest are deleted first (fewer
// when the list runs out).
void pushBackBounded(TagList& list, std::unique_ptr<KmxTag> tag, uint32_t limit, uint32_t dropCount);

}
