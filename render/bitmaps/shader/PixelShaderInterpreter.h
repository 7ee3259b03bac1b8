#pragma once
// Runs a pixel-shader program over rows of pixels, four lanes (pixels) per
// pass: straight-line code on all lanes at once, conditional regions once
// per lane. One engine behind shader fills, the shader filter, blend
// shaders and shader jobs. An instance is used by one thread at a time;
// parallel work takes one instance per worker through getInput.

#include "render/bitmaps/shader/ShaderState.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace render {

// The caller's view of one image slot: the coordinate cells in the register
// space and the cursor state beside it.
struct ShaderImageSlot {
    ShaderCell* cells;
    ShaderImageCursor* stream;

    ShaderCell& x() { return cells[0]; }
    ShaderCell& y() { return cells[1]; }
    ShaderCell& rowX() { return cells[2]; }
    ShaderCell& rowY() { return cells[3]; }
    float& dxPerPixel() { return cells[4].f[0]; }
    float& dyPerPixel() { return cells[4].f[1]; }
    float& dxPerRow() { return cells[4].f[2]; }
    float& dyPerRow() { return cells[4].f[3]; }
    float& dxPerQuad() { return cells[5].f[0]; }
    float& dyPerQuad() { return cells[5].f[1]; }
    float& originX() { return cells[5].f[2]; }
    float& originY() { return cells[5].f[3]; }
    uint32_t& flags() { return stream->flags; }

    // Lane j at (x, y) moved j per-pixel steps: x, rowX, y and rowY.
    void placeLanes(float x, float y);
};

class PixelShaderInterpreter {
public:
    static constexpr int32_t kInstances = 17;

    // One instance, or 17 (the caller's and one per rasterising worker)
    // when 'multi'; instance 0 is returned and lists them all. 'program'
    // holds at least 'records' records; a program refused by
    // checkShaderProgram leaves the instances without one.
    static PixelShaderInterpreter* createInstances(void* context, const ShaderInstruction* program, size_t records,
                                                   const ShaderImageDesc* descriptors, bool multi);
    // Instances 16 down to 0; null does nothing.
    static void destroyInstances(PixelShaderInterpreter* first);

    PixelShaderInterpreter(const ShaderInstruction* program, size_t records, const ShaderImageDesc* descriptors);
    ~PixelShaderInterpreter();
    PixelShaderInterpreter(const PixelShaderInterpreter&) = delete;
    PixelShaderInterpreter& operator=(const PixelShaderInterpreter&) = delete;

    // Instance i (null above 15, or when it was not made); for i >= 1 it
    // first takes instance 0's image slots and descriptors.
    PixelShaderInterpreter* getInput(int32_t i);

    // 'rows' rows of 'width' pixels, 'lanes' (1-4) per pass. Nothing runs
    // without a program, for other lane counts, or when 'width' is not a
    // multiple of 'lanes' (a last pass would write past the row).
    void runSpan(int32_t width, int32_t rows, int32_t lanes);

    bool hasProgram() const { return m_state.program != nullptr; }
    // Why the program was not taken (null when it was).
    const char* refusal() const { return m_refusal; }
    uint32_t outputChannels() const { return m_outputChannels; }

    ShaderImageDesc& descriptor(int32_t i) { return m_state.desc[i]; }
    ShaderImageSlot slot(int32_t i);
    ShaderCell& cell(uint32_t index) { return m_state.cells[index]; }
    uint32_t cellCount() const { return m_cellCount; }

    // Incremented before each row; may be shared by several instances.
    void setRowCounter(std::atomic<int32_t>* counter) { m_state.rowCounter = counter; }
    // Checked before each row: a set byte ends the span.
    void setCancel(const std::atomic<uint8_t>* cancel) { m_state.cancel = cancel; }

private:
    void execute();

    ShaderState m_state;
    ShaderCell* m_cellBlock = nullptr;
    ShaderInstruction* m_program = nullptr;
    uint32_t m_cellCount = 0;
    uint32_t m_outputChannels = 0;
    const char* m_refusal = nullptr;
    PixelShaderInterpreter* m_instances[kInstances] = {};
};

} // namespace render
