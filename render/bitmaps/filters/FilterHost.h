#pragma once
// What a filter application asks of the player that owns the surfaces:
// the content version whose rules apply, the bitmap size limit, temporary
// surfaces and the background workers. The cached surfaces implement it
// over their player; tests implement it directly. Kept apart from the
// player so the filters do not depend on the player core.

#include <cstdint>
#include <memory>

namespace render {

class BandWorkers;
class LockablePixelStore;

class FilterHost {
public:
    // Flag of temporary filter surfaces: a CPU store is acceptable.
    static constexpr int32_t kTemporarySurface = 0x100;

    virtual ~FilterHost() = default;
    virtual int32_t contentVersion() const = 0;
    // CorePlayer::isBitmapSizeAllowed.
    virtual bool isBitmapSizeAllowed(int32_t width, int32_t height) const = 0;
    // A new store of that size and format (View::createBitmapSurface);
    // null when it cannot be made.
    virtual std::unique_ptr<LockablePixelStore> createBitmapSurface(int32_t width, int32_t height, int32_t format,
                                                                    int32_t flags) = 0;
    // The workers filter bands may take; null when multi-core rendering is off.
    virtual BandWorkers* bandWorkers() = 0;
};

} // namespace render
