#pragma once
// What a filter applied between two BitmapData stores asks of their owner:
// the content version, the size rule and plain CPU temporary stores. Works
// on a headless VM core too, where the owner has no player. Then the two
// filter operations both script engines run: a filter from one bitmap into
// another and the rectangle a filter covers.

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "render/bitmaps/filters/FilterHost.h"

namespace render { class FilterEffect; }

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

enum class FilterApplied { Done, SizeRefused, Failed };

// 'effect' over 'sourceRect' of 'source' written at 'point' of
// 'destination' (within one bitmap it reads a copy), the changed area
// marked. SizeRefused when the area it writes is too large for the size
// rule, Failed when the effect or a temporary store fails.
FilterApplied applyFilterBetween(BitmapDataImpl& destination, BitmapDataImpl& source, const render::SRECT& sourceRect,
    render::SPOINT point, render::FilterEffect& effect);
// The rectangle 'effect' (null: none) covers from 'rect' within the
// bitmap: empty when 'rect' misses it.
render::SRECT filterRectOf(const BitmapDataImpl& bitmap, const render::SRECT& rect, render::FilterEffect* effect);

} // namespace coreplayer
