#pragma once
// The base of the reference-counted AMF3 value objects (dates, XML, byte
// arrays, arrays, objects, vectors, dictionaries) and the cycle groups that
// free a graph read with back-references exactly once.
//
// An object is made with count 0 and group 0; its first holder retains it.
// 'group' is 0, a tagged count (n << 1 | 1: the references that reader
// object tables hold) or the cycle group the object belongs to. Retaining
// or releasing a grouped object counts on its group instead: while the
// reader builds the group its count is negative (-1 - the members' table
// references) and holders inside the value being read do not count; when
// the outermost value ends the count becomes its complement, the number of
// outside references, and the group lives while that is positive. Members
// never count references among themselves. Destroying a group first makes
// every member drop what it holds (releases that reach the group are then
// ignored), then deletes the members.

#include <cstdint>

namespace services::telemetry {

class Amf3CycleGroup;

class Amf3Counted {
public:
    Amf3Counted() = default;
    Amf3Counted(const Amf3Counted&) = delete;
    Amf3Counted& operator=(const Amf3Counted&) = delete;

    void retain();
    void release();
    // The reference of a reader's object table.
    void tableRetain();
    // Releases everything the object holds and leaves it empty (an array
    // no longer usable): how the maker of a graph whose plain counts form
    // cycles breaks them before letting go.
    void releaseContents() { dropHeld(); }

    // The AMF3 marker of the kind (7 or 11 for XML by its document flag).
    virtual uint8_t marker() const = 0;
    int32_t refCount() const { return m_refCount; }
    Amf3CycleGroup* cycleGroup() const { return (m_group & 1) ? nullptr : reinterpret_cast<Amf3CycleGroup*>(m_group); }
    // The references reader tables took before the object joined a group.
    int32_t taggedCount() const { return (m_group & 1) ? int32_t(m_group >> 1) : 0; }

protected:
    virtual ~Amf3Counted() = default;
    // Releases every object and frees every block the object holds; the
    // object stays valid (empty). Destructors of the kinds call it.
    virtual void dropHeld() = 0;

private:
    friend class Amf3CycleGroup;
    int32_t m_refCount = 0;
    uintptr_t m_group = 0;
};

class Amf3CycleGroup {
public:
    explicit Amf3CycleGroup(Amf3Counted* first);
    Amf3CycleGroup(const Amf3CycleGroup&) = delete;
    Amf3CycleGroup& operator=(const Amf3CycleGroup&) = delete;

    int32_t count() const { return m_count; }
    uint32_t memberCount() const;
    bool contains(const Amf3Counted* object) const { return object->cycleGroup() == this; }

    // An object not yet in any group joins it.
    void add(Amf3Counted* object);
    // The outermost value ended: the count becomes the outside references.
    void finish() { m_count = ~m_count; }
    // Destroys the group (and deletes this) when finishing left no outside
    // reference.
    void destroyIfUnreferenced();

    void retain()
    {
        if (m_count >= 0)
            ++m_count;
    }
    void release();
    void tableRetain() { m_count += m_count < 0 ? -1 : 1; }

private:
    ~Amf3CycleGroup() = default;
    void destroy();

    struct Member {
        Amf3Counted* object;
        Member* next;
    };
    int32_t m_count;
    Member* m_members = nullptr;
};

} // namespace services::telemetry
