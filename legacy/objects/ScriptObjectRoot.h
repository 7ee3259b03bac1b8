#pragma once
// A C++ holder of a legacy object: while it holds one, the object's heap
// counts it among its roots (ScriptHeap::forEachRoot), which the collector
// marks, and the holder keeps a count on the object, so that no reap frees
// it either. Whatever the heap finds unreachable from `_global` and the
// roots is held by nobody (ScriptHeap::reachableObjects).
//
// Every C++ member that keeps a legacy object beyond one call is one of
// these; a raw ScriptObject* is for the length of a call only. A root left
// when its heap goes is emptied by the heap.
//
// An object's own native payload must not root the object it belongs to
// (it would keep itself alive): it names it by handle or raw pointer.

namespace legacy {

class ScriptHeap;
class ScriptObject;

class ScriptObjectRoot {
public:
    ScriptObjectRoot() = default;
    ScriptObjectRoot(ScriptObject* object) { attach(object); }
    ScriptObjectRoot(const ScriptObjectRoot& other) { attach(other.m_object); }
    ScriptObjectRoot& operator=(const ScriptObjectRoot& other)
    {
        reset(other.m_object);
        return *this;
    }
    ScriptObjectRoot& operator=(ScriptObject* object)
    {
        reset(object);
        return *this;
    }
    ~ScriptObjectRoot() { detach(); }

    ScriptObject* get() const { return m_object; }
    ScriptObject* operator->() const { return m_object; }
    ScriptObject& operator*() const { return *m_object; }
    operator ScriptObject*() const { return m_object; }

    void reset(ScriptObject* object = nullptr)
    {
        if (object == m_object)
            return;
        detach();
        attach(object);
    }

private:
    friend class ScriptHeap;
    void attach(ScriptObject* object);
    void detach();

    ScriptObject* m_object = nullptr;
    ScriptHeap* m_heap = nullptr;
    ScriptObjectRoot* m_previous = nullptr;
    ScriptObjectRoot* m_next = nullptr;
};

} // namespace legacy
