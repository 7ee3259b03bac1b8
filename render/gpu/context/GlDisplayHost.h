#pragma once
// What a GL display context reads of its view and player: the stage's
// colour, render mode and antialias size, the application's depth and
// stencil setting, the player's memory-shortage handling and its
// telemetry (a seam until telemetry exists).

#include <cstdint>
#include <string_view>

namespace render {

class GlTelemetry {
public:
    virtual ~GlTelemetry() = default;
    virtual bool active() const = 0;
    virtual void reportString(std::string_view label, std::string_view value) = 0;
    virtual void beginSpan(std::string_view label, int64_t value) = 0;
    virtual void endSpan(std::string_view label) = 0;
};

class GlDisplayHost {
public:
    // Render mode 5: the stage is transparent.
    static constexpr int32_t kRenderModeTransparent = 5;

    virtual ~GlDisplayHost() = default;
    virtual bool hasDisplayList() const = 0;
    // 0xRRGGBB.
    virtual uint32_t stageColor() const = 0;
    virtual int32_t renderMode() const = 0;
    // Sub-samples per pixel side, 1 to 16.
    virtual int32_t antialiasSize() const = 0;
    virtual bool depthAndStencil() const = 0;
    // The player's one-shot flag: set once its shortage handling ran.
    virtual bool outOfMemoryHandled() const = 0;
    // Runs the player's memory-shortage handling (and sets the flag).
    virtual void handleOutOfMemory() = 0;
    // The player hears that the GPU resources are going (a context loss):
    // what it showed is drawn again once they are back.
    virtual void gpuResourcesGoing() { }
    // The player's streams hear that GPU resources were rebuilt.
    virtual void gpuResourcesRestored() { }
    virtual GlTelemetry* telemetry() { return nullptr; }
    // How the player treats textures when the GL context goes: 2 keeps
    // their names and uploads them again; anything else releases them.
    virtual int32_t glLifecycle() const { return 0; }
};

} // namespace render
