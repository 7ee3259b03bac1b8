#pragma once
// What a filter applied between two BitmapData stores asks of their owner:
// the content version, the size rule and plain CPU temporary stores. Works
// on a headless VM core too, where the owner has no player.

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "render/bitmaps/filters/FilterHost.h"

namespace coreplayer {

class BitmapFilterHost final : public render::FilterHost {
public:
    explicit BitmapFilterHost(const BitmapOwner& owner) : m_owner(owner) { }
    int32_t contentVersion() const override;
    bool isBitmapSizeAllowed(int32_t width, int32_t height) const override;
    std::unique_ptr<render::LockablePixelStore> createBitmapSurface(int32_t width, int32_t height, int32_t format,
                                                            int32_t flags) override;
    render::BandWorkers* bandWorkers() override { return nullptr; }

private:
    BitmapOwner m_owner;
};

} // namespace coreplayer
