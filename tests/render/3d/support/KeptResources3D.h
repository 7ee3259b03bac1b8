#pragma once
// The resources a test or benchmark made, each released once when it ends.

#include "render/3d/core/RenderResource3D.h"

#include <vector>

namespace render::test {

class KeptResources3D {
public:
    KeptResources3D() = default;
    KeptResources3D(const KeptResources3D&) = delete;
    KeptResources3D& operator=(const KeptResources3D&) = delete;
    ~KeptResources3D()
    {
        for (RenderResource3D* resource : m_owned)
            resource->releaseReference();
    }

    template <class T>
    T* keep(T* resource)
    {
        m_owned.push_back(resource);
        return resource;
    }

private:
    std::vector<RenderResource3D*> m_owned;
};

} // namespace render::test
