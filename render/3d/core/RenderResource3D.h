#pragma once
// The common base of every GPU object a 3D context makes (textures,
// programs, index and vertex buffers): its id from the context, a reference
// count held by script objects and the context's state record, and the
// count of render-target objects it is attached to. A resource whose last
// reference goes while it is still attached waits in the context's deferred
// releases; one whose context is torn down lives on, detached, for its
// script object.

#include <cstdint>
#include <utility>

namespace render {

class RenderContext3D;

// The kind codes of the resources.
namespace ResourceKind {
constexpr int32_t kTexture = 1;
constexpr int32_t kCubeTexture = 2;
constexpr int32_t kProgram = 4;
constexpr int32_t kIndexBuffer = 5;
constexpr int32_t kVertexBuffer = 6;
constexpr int32_t kRectangleTexture = 7;
constexpr int32_t kVideoTexture = 8;
constexpr int32_t kCount = 9;
} // namespace ResourceKind

class RenderResource3D {
public:
    // Takes its id from 'context' (0 without one); one reference.
    explicit RenderResource3D(RenderContext3D* context);
    // Leaves the context's resource list when it still has a context.
    virtual ~RenderResource3D();
    RenderResource3D(const RenderResource3D&) = delete;
    RenderResource3D& operator=(const RenderResource3D&) = delete;

    // Forgets the context (its teardown).
    virtual void detach() { m_context = nullptr; }
    virtual int32_t kind() const { return 0; }
    virtual bool isValid() const = 0;
    // A clear while the resource is a render target (textures answer).
    virtual void markCleared() { }

    void addReference() { ++m_referenceCount; }
    // At zero: destroyWhenFree.
    void releaseReference();
    // Deferred while attached to a render-target object of a live context,
    // else deleted.
    void destroyWhenFree();
    void attachToTarget() { ++m_attachmentCount; }
    void detachFromTarget() { --m_attachmentCount; }
    // A new id from the context, or 0 without one.
    void renewId();
    // Returns once the device has finished with the resource (at once: the
    // context runs its work synchronously).
    void waitUntilIdle() { }

    uint32_t id() const { return m_id; }
    int32_t referenceCount() const { return m_referenceCount; }
    int32_t attachmentCount() const { return m_attachmentCount; }
    RenderContext3D* context() const { return m_context; }

private:
    uint32_t m_id = 0;
    int32_t m_referenceCount = 1;
    RenderContext3D* m_context = nullptr;
    int32_t m_attachmentCount = 0;
};

// A counted reference to a resource (null allowed).
template <class T = RenderResource3D>
class ResourceRef {
public:
    ResourceRef() = default;
    ~ResourceRef() { reset(); }
    ResourceRef(const ResourceRef& other) : m_resource(other.m_resource)
    {
        if (m_resource)
            m_resource->addReference();
    }
    ResourceRef& operator=(const ResourceRef& other)
    {
        set(other.m_resource);
        return *this;
    }
    // Adds a reference to 'resource' before dropping the old one.
    void set(T* resource)
    {
        if (resource)
            resource->addReference();
        T* old = std::exchange(m_resource, resource);
        if (old)
            old->releaseReference();
    }
    // Takes over the reference the caller holds.
    void adopt(T* resource)
    {
        T* old = std::exchange(m_resource, resource);
        if (old)
            old->releaseReference();
    }
    void reset() { set(nullptr); }
    T* get() const { return m_resource; }
    T* operator->() const { return m_resource; }
    explicit operator bool() const { return m_resource != nullptr; }

private:
    T* m_resource = nullptr;
};

} // namespace render
