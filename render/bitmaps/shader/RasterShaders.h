#pragma once
// The interpreter behind the rasteriser's two shader hooks: the shader fill
// (PixelShaderInstance) and blend mode 15 (BlendShaderInstance). Each holds
// one reference of a compiled program and its 17 interpreter instances
// (the caller's and those getInput gives the rasterising workers), and maps what the hook
// hands over onto the instance's image slots and descriptors.
//
// Slot mapping of the fill: input slot i is image slot i (its 2x2 sampling
// matrix the per-pixel and per-row steps, its offset the origin, its flag
// bits 2 and 4 the streamed and fixed-cursor bits); coordinate set k then
// overrides slot k's steps, origin and lane coordinates. The blend shader's
// images: 0 the destination (output), 1 the destination as the background
// input, 2 the source as the foreground input, both streamed.

#include "render/bitmaps/shader/PixelShaderInterpreter.h"
#include "render/raster/blend/BlendShader.h"
#include "render/raster/color/ShaderFill.h"

#include <memory>
#include <vector>

namespace render {

class CompiledShader;

// The instances of one program: 17 interpreters over the program and its
// descriptors, with one reference of the program.
class ShaderInstanceSet {
public:
    // Takes one reference of 'compiled'; 'descriptors' (16, or null for the
    // program's own) start every instance.
    ShaderInstanceSet(CompiledShader* compiled, const ShaderImageDesc* descriptors);
    ~ShaderInstanceSet();
    ShaderInstanceSet(const ShaderInstanceSet&) = delete;
    ShaderInstanceSet& operator=(const ShaderInstanceSet&) = delete;

    // Instance 0 (the caller's) to 15.
    PixelShaderInterpreter& at(int32_t i);

private:
    CompiledShader* m_compiled;
    PixelShaderInterpreter* m_first;
    PixelShaderInterpreter* m_instances[PixelShaderInterpreter::kInstances] = {};
};

// A run of wide pixels as an interpreter image: 16-bit channels, four a
// pixel, one row of 'width' pixels.
ShaderImageDesc widePixelImage(const RPixel* pixels, int32_t width);

class ShaderFillInstance final : public PixelShaderInstance {
public:
    // Takes one reference of 'compiled'; the returned instance is the
    // caller's, and owns those of the workers.
    static std::unique_ptr<ShaderFillInstance> create(CompiledShader* compiled);
    ~ShaderFillInstance() override;

    void runSpan(int32_t count, int32_t rows, int32_t lanes) override;
    PixelShaderInstance* forWorker(int32_t workerIndex) override;

private:
    ShaderFillInstance(std::shared_ptr<ShaderInstanceSet> set, int32_t index);

    std::shared_ptr<ShaderInstanceSet> m_set;
    int32_t m_index;
    std::vector<std::unique_ptr<ShaderFillInstance>> m_workers;   // the caller's only
};

class BlendShaderProgram final : public BlendShaderInstance {
public:
    // Takes one reference of 'compiled'; as ShaderFillInstance::create.
    static std::unique_ptr<BlendShaderProgram> create(CompiledShader* compiled);
    ~BlendShaderProgram() override;

    void runSpan(int32_t count, int32_t lanes) override;
    BlendShaderInstance* forWorker(int32_t workerIndex) override;

private:
    BlendShaderProgram(std::shared_ptr<ShaderInstanceSet> set, int32_t index);

    std::shared_ptr<ShaderInstanceSet> m_set;
    int32_t m_index;
    std::vector<std::unique_ptr<BlendShaderProgram>> m_workers;   // the caller's only
};

} // namespace render
