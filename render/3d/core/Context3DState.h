#pragma once
// The state record of a 3D context: everything script code sets (render
// state, bound resources, program constants, back buffer and render
// targets) and the clear or draw a back end executes from it.

#include "render/3d/core/RenderResource3D.h"

#include <cstdint>

namespace render {

class IndexBufferCore3D;

// The size and settings of a colour output (the back buffer's or a texture's).
struct TargetDescription {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t enableDepthAndStencil = 0;
    uint8_t antiAlias = 0;   // 0..8
    float scaleX = 0;
    float scaleY = 0;

    friend bool operator==(const TargetDescription&, const TargetDescription&) = default;
};

// A colour output bound to a texture.
struct RenderTargetSlot {
    ResourceRef<> texture;
    int32_t surfaceSelector = 0;   // cube face 0..5, else 0
    TargetDescription description;
};

struct StencilActions {
    int32_t compare = 0;
    int32_t depthFailAction = 0;
    int32_t depthPassStencilFailAction = 0;
    int32_t bothPassAction = 0;

    bool anySet() const { return compare || depthFailAction || depthPassStencilFailAction || bothPassAction; }
};

struct VertexStream {
    int32_t byteOffset = 0;
    ResourceRef<> buffer;
    int32_t format = 0;   // 16 float1, 32 float2, 48 float3, 64 float4, 65 bytes4, 0 none
};

// A sampler as a shader declares it and the context's setters amend it:
// bytes 0-1 the register number, 2 the LOD bias, 3 reserved, 4 the register
// type (5 in use, 0 none), 5-7 a 24-bit field of nibbles: read mode,
// dimension, special flags, wrap, mip filter, filter.
struct SamplerToken {
    static constexpr uint8_t kSamplerRegister = 5;
    static constexpr uint32_t kSpecialContextControls = 4;

    uint16_t registerNumber = 0;
    int8_t lodBias = 0;
    uint8_t reserved = 0;
    uint8_t registerType = 0;
    uint32_t field = 0;   // low 24 bits

    uint32_t nibble(int n) const { return (field >> (4 * n)) & 0xF; }
    void setNibble(int n, uint32_t value) { field = (field & ~(0xFu << (4 * n))) | ((value & 0xF) << (4 * n)); }
    uint32_t readMode() const { return nibble(0); }
    uint32_t dimension() const { return nibble(1); }   // 0 2D, 1 cube
    uint32_t special() const { return nibble(2); }
    uint32_t wrap() const { return nibble(3); }
    uint32_t mipFilter() const { return nibble(4); }
    uint32_t filter() const { return nibble(5); }
};

struct Context3DState {
    static constexpr int32_t kDraw = 0;
    static constexpr int32_t kClear = 1;
    static constexpr int32_t kSamplers = 16;
    static constexpr int32_t kStreams = 16;
    static constexpr int32_t kTargets = 4;
    static constexpr int32_t kFragmentRegisters = 200;
    static constexpr int32_t kVertexRegisters = 250;

    int32_t operation = kDraw;
    ResourceRef<IndexBufferCore3D> indexBuffer;
    int32_t firstIndex = 0;
    int32_t numTriangles = 0;
    float clearRed = 0, clearGreen = 0, clearBlue = 0, clearAlpha = 0;
    float clearDepth = 0;
    uint8_t clearStencil = 0;
    uint8_t clearMask = 0;   // 1 colour, 2 depth, 4 stencil
    int32_t instanced = 0;
    int32_t numInstances = 0;
    TargetDescription currentTarget;
    RenderTargetSlot targets[kTargets];
    TargetDescription backBuffer;   // width 0: not configured
    int32_t scissorX = 0, scissorY = 0, scissorWidth = 0, scissorHeight = 0;
    ResourceRef<> samplerTextures[kSamplers];
    SamplerToken samplers[kSamplers];
    VertexStream streams[kStreams];
    ResourceRef<> program;
    int32_t blendSource = 1;
    int32_t blendDestination = 0;
    uint32_t writeMask = 31;   // bits 0-3 red, green, blue, alpha; 4 depth write
    int32_t depthCompare = 2;
    int32_t culling = 0;       // 1 front, 2 back, 3 both culled
    int32_t fillMode = 0;
    int32_t stencilReference = 0;
    uint8_t stencilWriteMask = 255;
    uint8_t stencilReadMask = 255;
    StencilActions backStencil;
    StencilActions frontStencil;
    float fragmentConstants[kFragmentRegisters][4] = {};
    float vertexConstants[kVertexRegisters][4] = {};

    Context3DState();
    ~Context3DState();
    Context3DState(const Context3DState&) = delete;
    Context3DState& operator=(const Context3DState&) = delete;
    // Drops every reference the record holds.
    void releaseReferences();
};

} // namespace render
