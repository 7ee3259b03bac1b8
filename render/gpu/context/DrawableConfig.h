#pragma once
// Drawable configurations: the platform's list (colour, depth, stencil,
// samples, retained backing) and the choice of one for an antialias level.

#include <cstdint>
#include <span>

namespace render {

struct DrawableConfig {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t alpha = 0;
    int32_t colorBits = 0;
    int32_t depth = 0;
    int32_t stencil = 0;
    int32_t samples = 0;
    // 0: no size-factor antialiasing.
    int32_t sizeFactor = 0;
    // Low byte 1: the drawable keeps its contents.
    int32_t retainedBacking = 0;
    int32_t number = 0;
};

// The 32 configurations of the stage view's drawable, numbered by position.
std::span<const DrawableConfig> stageDrawableConfigs();

// What a choice wants and what the platform allows.
struct ConfigWants {
    int32_t red = 8;
    int32_t green = 8;
    int32_t blue = 8;
    int32_t alpha = 8;
    // Render mode "gpu" (stencil for the renderer's masks).
    bool gpuMode = false;
    // The application's depth-and-stencil setting.
    bool depthAndStencil = false;
    bool exactColor = false;
    bool exactAlpha = false;
    bool multisampling = false;
    bool sizeFactor = false;
    bool retainedBacking = false;
};

// The index of the best entry for 'level' (the final pass wants no
// stencil), or -1.
int32_t chooseDrawableConfig(std::span<const DrawableConfig> list, int32_t level, bool finalPass, const ConfigWants& wants);

} // namespace render
