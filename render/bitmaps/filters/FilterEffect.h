#pragma once
// A native bitmap filter: one of the nine kinds (drop shadow, blur, glow,
// bevel, gradient glow and bevel, convolution, colour matrix, displacement
// map, shader). Effects are plain system-heap objects: a node's
// FilterEffectList owns its effects, a script filter object embeds one.
// Rectangles are in pixels of the stores they name; the stores are 32-bit
// (format 1 opaque, format 2 premultiplied).

#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <memory>

namespace render {

class FilterHost;
class LockablePixelStore;

// Movie-record ids of the kinds (no kind has 9).
enum class FilterId : int32_t {
    DropShadow = 0,
    Blur = 1,
    Glow = 2,
    Bevel = 3,
    GradientGlow = 4,
    Convolution = 5,
    ColorMatrix = 6,
    GradientBevel = 7,
    DisplacementMap = 8,
    Shader = 10,
};

// The device scale by which blur sizes, distances and displacement scales
// are multiplied.
struct FilterScale {
    double x = 1;
    double y = 1;
};

// One kernel call: a band of an application. 'auxRect' and 'auxStore' are
// the kind's own (the object's pixels of a shadow, the map of a
// displacement).
struct FilterBand {
    LockablePixelStore* source = nullptr;
    SRECT sourceRect;
    LockablePixelStore* destination = nullptr;
    SRECT destinationRect;
    SRECT sourceBounds;
    FilterScale scale;
    SRECT auxRect;
    LockablePixelStore* auxStore = nullptr;
};

// What a GPU renderer keeps in an effect: the program that runs the
// effect's passes, made on the effect's first GPU use.
class FilterGpuProgram {
public:
    virtual ~FilterGpuProgram() = default;
};

// Kernel calls over larger regions than this many pixels run in bands.
inline constexpr int64_t kBandedFilterPixels = 4000;

// The kernel operations each kind overrides, declared in its class body
// under 'public:' and defined in its .cpp.
#define QX_FILTER_EFFECT_OPERATIONS \
    void computeBounds(const SRECT& sourceBounds, const SRECT& inRect, SRECT& outRect, int32_t unitsPerPixel, \
                       const FilterScale& scale) override; \
    bool applyToStores(FilterHost& host, LockablePixelStore* source, const SRECT& sourceRect, \
                       LockablePixelStore* destination, const SRECT& destinationRect, const SRECT& sourceBounds, \
                       const FilterScale& scale) override; \
    bool renderPixels(FilterHost& host, const FilterBand& band) override;

class FilterEffect {
public:
    virtual ~FilterEffect();
    FilterEffect(const FilterEffect&) = delete;
    FilterEffect& operator=(const FilterEffect&) = delete;

    // The legacy engine's native object kind (28..36; 0 for the shader).
    virtual int32_t legacyKind() const = 0;
    virtual FilterId filterId() const = 0;
    // The script class name ("zolvo.filters.BlurFilter", ...).
    virtual const char* className() const = 0;

    // The rectangle the output covers when the effect is applied to
    // inRect; margins in pixels are multiplied by unitsPerPixel.
    virtual void computeBounds(const SRECT& sourceBounds, const SRECT& inRect, SRECT& outRect,
                               int32_t unitsPerPixel, const FilterScale& scale) = 0;
    // Applies the effect to sourceRect of the source and writes
    // destinationRect of the destination; false when nothing could be done
    // (missing store, refused lock, temporary surface not made).
    virtual bool applyToStores(FilterHost& host, LockablePixelStore* source, const SRECT& sourceRect,
                               LockablePixelStore* destination, const SRECT& destinationRect,
                               const SRECT& sourceBounds, const FilterScale& scale) = 0;
    // The kernel over one band (called directly or from band jobs).
    virtual bool renderPixels(FilterHost& host, const FilterBand& band) = 0;

    // A new effect of the same kind with equal parameters, no list links
    // and no GPU program.
    virtual std::unique_ptr<FilterEffect> clone() const = 0;
    // Same filterId and equal parameters (the kind's table).
    virtual bool equals(const FilterEffect& other) const = 0;

    // The GPU program made for the effect; none until a GPU renderer
    // makes one.
    FilterGpuProgram* gpuProgram() const { return m_gpuProgram.get(); }
    void setGpuProgram(std::unique_ptr<FilterGpuProgram> program) { m_gpuProgram = std::move(program); }
    // Deletes the GPU program; answers 0.
    int32_t releaseGpuResources();

    FilterEffect* nextInList() const { return m_next; }
    FilterEffect* previousInList() const { return m_previous; }

protected:
    FilterEffect() = default;

private:
    friend class FilterEffectList;
    FilterEffect* m_next = nullptr;
    FilterEffect* m_previous = nullptr;
    std::unique_ptr<FilterGpuProgram> m_gpuProgram;
};

} // namespace render
