#pragma once
// Movie clips in the legacy engine: a timeline (ScriptTimeline, which the
// player's timelines derive from) gets its clip object (ClipScriptObject,
// kind 0, made on first use by ScriptAtom::setMovieClip) and values name
// the clip through the object's handle (ScriptObjectHandle, tag 3), which
// stops resolving once the object is gone. A timeline keeps its clip object
// (a root); once the timeline goes, the object lives while something else
// holds it. Either may go first: each clears the other's link to it.

#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"

namespace legacy {

class ClipScriptObject;
class ScriptHeap;

// The weak name of an object: resolves to it while it exists, to null
// after. The heap keeps every handle until it goes, so a value may hold
// one longer than its object lives.
struct alignas(8) ScriptObjectHandle {
    ScriptObject* object = nullptr;
    ScriptObject* resolve() const { return object; }
};

class ScriptTimeline {
public:
    ScriptTimeline() = default;
    ScriptTimeline(const ScriptTimeline&) = delete;
    ScriptTimeline& operator=(const ScriptTimeline&) = delete;

    // The timeline's clip object; null before first use.
    ClipScriptObject* clipObject() const { return m_clipObject; }
    // The clip object, made in 'heap' on first use, with the security
    // context of the timeline's movie when it has one.
    ClipScriptObject* ensureClipObject(ScriptHeap& heap);
    // The security context of the movie the timeline belongs to (an opaque
    // key, ScriptObject::securityContext); null: the running code's.
    virtual const void* clipSecurityContext() const { return nullptr; }

protected:
    virtual ~ScriptTimeline();

private:
    friend class ClipScriptObject;
    ClipScriptObject* m_clipObject = nullptr;
    // A live timeline keeps its clip object.
    ScriptObjectRoot m_clipRoot;
};

class ClipScriptObject final : public ScriptObject {
public:
    ClipScriptObject(ScriptHeap& heap, ScriptTimeline& timeline);
    ~ClipScriptObject() override;

    // Null once the timeline has gone.
    ScriptTimeline* scriptThread() const override { return m_timeline; }

private:
    friend class ScriptTimeline;
    ScriptTimeline* m_timeline;
};

} // namespace legacy
