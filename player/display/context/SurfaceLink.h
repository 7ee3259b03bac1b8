#pragma once
// Holders of GPU resources (filter effects, GPU surfaces) link themselves
// into an owner's list so that the owner can release, test or measure all
// of them. New links go to the head; 'next' points toward older links.

#include <cstddef>

namespace coreplayer {

class SurfaceLinkOwner;

class SurfaceLink {
public:
    // Linked at the head of the owner's list when one is given.
    explicit SurfaceLink(SurfaceLinkOwner* owner);
    // Unlinks through its owner.
    virtual ~SurfaceLink();
    SurfaceLink(const SurfaceLink&) = delete;
    SurfaceLink& operator=(const SurfaceLink&) = delete;

    virtual void releaseGpuResources() = 0;
    // Restores the resources, or tests that they are still valid.
    virtual bool restoreOrTest() = 0;
    virtual size_t memoryUsed() const { return 0; }

    SurfaceLink* next() const { return m_next; }
    SurfaceLink* previous() const { return m_previous; }
    SurfaceLinkOwner* owner() const { return m_owner; }

private:
    friend class SurfaceLinkOwner;
    SurfaceLink* m_next = nullptr;
    SurfaceLink* m_previous = nullptr;
    SurfaceLinkOwner* m_owner = nullptr;
};

class SurfaceLinkOwner {
public:
    SurfaceLinkOwner() = default;
    // Unlinks every link (the links live on).
    virtual ~SurfaceLinkOwner();
    SurfaceLinkOwner(const SurfaceLinkOwner&) = delete;
    SurfaceLinkOwner& operator=(const SurfaceLinkOwner&) = delete;

    // Each link's successor is read before its release runs, so a release
    // may unlink or delete its own link.
    virtual void releaseAll();
    // False as soon as one link's test fails.
    virtual bool allValid();
    // Restores every link in the order they were added (oldest first);
    // false at the first that fails, leaving the later ones untouched.
    virtual bool restoreAll();
    virtual size_t totalMemory() const;

    // Nothing when the link already belongs to this owner.
    void add(SurfaceLink* link);
    // Nothing when the link belongs to another owner (or none).
    void remove(SurfaceLink* link);

    SurfaceLink* first() const { return m_first; }
    SurfaceLink* last() const { return m_last; }

private:
    SurfaceLink* m_first = nullptr;
    SurfaceLink* m_last = nullptr;
};

} // namespace coreplayer
