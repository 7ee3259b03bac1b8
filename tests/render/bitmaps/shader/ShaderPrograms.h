#pragma once
// Hand-made pixel-shader programs in the record format (no translator from
// shader byte code exists): a builder, and a runner over a float output
// image that splits a width into four-lane passes and a remainder pass, as
// the interpreter's callers do.

#include "render/bitmaps/shader/PixelShaderInterpreter.h"

#include <bit>
#include <cstring>
#include <vector>

namespace coreplayer::shadertest {

class ProgramBuilder {
public:
    explicit ProgramBuilder(uint32_t registers, uint32_t channels = 4) : m_registers(registers)
    {
        m_records.push_back({ uint8_t(render::ShaderOp::Header), 0, 0, 0, 0, channels, registers, 0 });
    }

    uint32_t constantCell(uint32_t k) const { return render::ShaderRegisterMap::constants(m_registers) + k; }
    uint32_t slotCell(uint32_t image, uint32_t k) const { return render::ShaderRegisterMap::slot(m_registers, image) + k; }

    ProgramBuilder& op(render::ShaderOp o, uint32_t d, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0)
    {
        m_records.push_back({ uint8_t(o), 0, 0, 0, d, a, b, c });
        return *this;
    }
    ProgramBuilder& bits(uint32_t d, uint32_t word) { return op(render::ShaderOp::Const, d, 0, 0, word); }
    ProgramBuilder& number(uint32_t d, float v) { return bits(d, std::bit_cast<uint32_t>(v)); }
    ProgramBuilder& coord(render::ShaderOp axis, uint32_t d, uint8_t image = 0)
    {
        m_records.push_back({ uint8_t(axis), 0, 0, image, d, 0, 0, 0 });
        return *this;
    }
    ProgramBuilder& sample(uint32_t d, uint8_t image, uint32_t x, uint32_t y, uint8_t mask = 15, bool bilinear = false)
    {
        m_records.push_back({ uint8_t(render::ShaderOp::Sample), uint8_t(bilinear), mask, image, d, x, y, 0 });
        return *this;
    }
    ProgramBuilder& write(uint32_t d, uint8_t mask = 15)
    {
        m_records.push_back({ uint8_t(render::ShaderOp::Write), 0, mask, 0, d, 0, 0, 0 });
        return *this;
    }
    ProgramBuilder& advance() { return op(render::ShaderOp::Advance, 0); }
    ProgramBuilder& branch(uint32_t condition, uint32_t capacity) { return op(render::ShaderOp::If, condition, capacity); }
    ProgramBuilder& otherwise() { return op(render::ShaderOp::Else, 0); }
    ProgramBuilder& endBranch() { return op(render::ShaderOp::Endif, 0); }

    std::vector<render::ShaderInstruction> build() const
    {
        std::vector<render::ShaderInstruction> r = m_records;
        r[0].dst = uint32_t(r.size());
        return r;
    }

private:
    uint32_t m_registers;
    std::vector<render::ShaderInstruction> m_records;
};

// Output descriptor 0 over 'pixels': 'channels' floats a pixel.
inline render::ShaderImageDesc floatImage(float* pixels, int32_t width, int32_t height, int32_t channels)
{
    return { int16_t(width), int16_t(height),
             render::ShaderImageDesc::makeFormat(render::kShaderPixelsFloat, channels, width * channels * 4),
             reinterpret_cast<uint8_t*>(pixels) };
}

inline render::ShaderImageDesc argbImage(uint32_t* pixels, int32_t width, int32_t height)
{
    return { int16_t(width), int16_t(height), render::ShaderImageDesc::makeFormat(render::kShaderPixels8, 4, width * 4),
             reinterpret_cast<uint8_t*>(pixels) };
}

// Runs 'rows' rows of 'width' pixels at pixel centres of slot 0 (x = column
// + 0.5, y = row + 0.5): four-lane passes over the width rounded down to 4,
// then one pass of the rest (coordinates move a quad per pass whatever the
// lane count, so fewer lanes make a single pass).
inline void runRows(render::PixelShaderInterpreter& in, int32_t width, int32_t rows)
{
    const int32_t lanes = 4;
    render::ShaderImageDesc& out = in.descriptor(0);
    uint8_t* first = out.pixels;
    int64_t pixelBytes = out.kind() == render::kShaderPixelsFloat ? 4 * out.channels() : out.kind() == render::kShaderPixels16 ? 8 : 4;
    render::ShaderImageSlot s0 = in.slot(0);
    s0.dxPerPixel() = 1;
    s0.dyPerPixel() = 0;
    s0.dxPerRow() = 0;
    s0.dyPerRow() = 1;
    int32_t whole = width - width % lanes;
    if (whole > 0) {
        s0.placeLanes(0.5f, 0.5f);
        in.runSpan(whole, rows, lanes);
    }
    if (width > whole) {
        out.pixels = first + whole * pixelBytes;
        s0.placeLanes(float(whole) + 0.5f, 0.5f);
        in.runSpan(width - whole, rows, width - whole);
        out.pixels = first;
    }
}

// A single instance of 'program' writing into 'out' (descriptor 0), with
// 'inputs' as descriptors 1 on.
struct Instance {
    Instance(const std::vector<render::ShaderInstruction>& program, const render::ShaderImageDesc& out,
             std::vector<render::ShaderImageDesc> inputs = {})
    {
        render::ShaderImageDesc desc[render::kShaderImages] = {};
        desc[0] = out;
        for (size_t i = 0; i < inputs.size(); ++i)
            desc[1 + i] = inputs[i];
        in = render::PixelShaderInterpreter::createInstances(nullptr, program.data(), program.size(), desc, false);
    }
    ~Instance() { render::PixelShaderInterpreter::destroyInstances(in); }
    render::PixelShaderInterpreter* operator->() { return in; }
    render::PixelShaderInterpreter* in;
};

} // namespace coreplayer::shadertest
