#pragma once
// A displacement map over a CPU pixel store it owns: the map of the filter
// tests and of the pass-planning fuzz target.

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/DisplacementMapSource.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace render::gpu::filtertest {

class StoreMapSource : public DisplacementMapSource {
public:
    explicit StoreMapSource(std::unique_ptr<CpuPixelStore> store) : m_store(std::move(store)) { }
    void addRef() override { }
    void release() override { }
    LockablePixelStore* resolvePendingImage() override { return m_store.get(); }
    int32_t width() const override { return m_store->width(); }
    int32_t height() const override { return m_store->height(); }
    LockablePixelStore* makeScaledStore(int32_t, int32_t) override { return nullptr; }

protected:
    CpuPixelStore& store() { return *m_store; }

private:
    std::unique_ptr<CpuPixelStore> m_store;
};

} // namespace render::gpu::filtertest
