#pragma once
// What the platform player says of the stage view's drawable, and the
// interface through which it says it (the shell's platform player and
// qvxrun's view client implement it).

#include <cstdint>

namespace render {

struct DrawableDescription {
    int32_t reserved = 0;
    const void* viewHandle = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    // 1 from the player; present is gated on it.
    uint8_t presentFlag = 0;
    // The view client's background-fill answer.
    uint8_t backgroundFlag = 0;
    int32_t redBits = 8;
    int32_t greenBits = 8;
    int32_t blueBits = 8;
    int32_t alphaBits = 8;
    uint8_t depthAndStencil = 0;
    uint8_t forceReconfigure = 0;
    // 1 in render mode "gpu", else 0.
    uint8_t retainedBacking = 0;
    uint8_t screenMultisampling = 0;
    uint8_t screenCoverage = 0;

    bool operator==(const DrawableDescription&) const = default;
};

class DrawableDescriptionHost {
public:
    virtual ~DrawableDescriptionHost() = default;
    // Fills 'out'; false (out untouched) when there is no view.
    virtual bool describeDrawable(DrawableDescription& out) = 0;
};

} // namespace render
