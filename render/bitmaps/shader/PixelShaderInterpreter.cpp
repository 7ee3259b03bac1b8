#include "render/bitmaps/shader/PixelShaderInterpreter.h"

#include "base/vmpi/VMPIAlloc.h"
#include "render/bitmaps/shader/ShaderProgramCheck.h"

#include <cstring>

namespace render {

namespace {

constexpr float kConstants[ShaderRegisterMap::kConstantCells] = { 0.003921569f, 256.0f, 255.0f, 1.0f,
                                                                  -1.0f,        0.5f,   3.0f,   8388608.0f };

template <class T> T* allocateArray(uint64_t count)
{
    if (count * sizeof(T) > UINT32_MAX)
        VMPI_signalObjectTooLarge();
    return new T[count]();
}

} // namespace

void ShaderImageSlot::placeLanes(float x0, float y0)
{
    for (int j = 0; j < 4; ++j) {
        x().f[j] = rowX().f[j] = x0 + float(j) * dxPerPixel();
        y().f[j] = rowY().f[j] = y0 + float(j) * dyPerPixel();
    }
}

PixelShaderInterpreter* PixelShaderInterpreter::createInstances(void*, const ShaderInstruction* program,
                                                                size_t records, const ShaderImageDesc* descriptors,
                                                                bool multi)
{
    auto* first = new PixelShaderInterpreter(program, records, descriptors);
    first->m_instances[0] = first;
    if (multi)
        for (int32_t i = 1; i < kInstances; ++i)
            first->m_instances[i] = new PixelShaderInterpreter(program, records, descriptors);
    return first;
}

void PixelShaderInterpreter::destroyInstances(PixelShaderInterpreter* first)
{
    if (!first)
        return;
    for (int32_t i = kInstances - 1; i >= 1; --i)
        delete first->m_instances[i];
    delete first;
}

PixelShaderInterpreter::PixelShaderInterpreter(const ShaderInstruction* program, size_t records,
                                               const ShaderImageDesc* descriptors)
{
    if (descriptors)
        std::memcpy(m_state.desc, descriptors, sizeof m_state.desc);
    m_refusal = checkShaderProgram(program, records);
    if (!m_refusal) {
        const ShaderInstruction& header = program[0];
        m_program = allocateArray<ShaderInstruction>(header.dst);
        std::memcpy(m_program, program, size_t(header.dst) * sizeof(ShaderInstruction));
        m_state.program = m_program;
        m_state.recordCount = header.dst;
        m_state.registerCount = header.src2;
        m_outputChannels = header.src1;
    }
    m_cellCount = ShaderRegisterMap::total(m_state.registerCount);
    m_cellBlock = allocateArray<ShaderCell>(m_cellCount);
    m_state.cells = m_cellBlock;
    for (int32_t i = 0; i < kShaderImages; ++i) {
        ShaderImageSlot s = slot(i);
        s.originX() = s.originY() = -0.5f;
    }
    if (m_state.program) {
        ShaderCell* constants = m_state.cells + ShaderRegisterMap::constants(m_state.registerCount);
        for (uint32_t c = 0; c < ShaderRegisterMap::kConstantCells; ++c)
            for (float& lane : constants[c].f)
                lane = kConstants[c];
    }
}

PixelShaderInterpreter::~PixelShaderInterpreter()
{
    delete[] m_state.branches;
    delete[] m_program;
    delete[] m_cellBlock;
}

ShaderImageSlot PixelShaderInterpreter::slot(int32_t i) { return { m_state.slotCells(uint32_t(i)), &m_state.stream[i] }; }

PixelShaderInterpreter* PixelShaderInterpreter::getInput(int32_t i)
{
    if (i < 0 || i >= kShaderImages)
        return nullptr;
    PixelShaderInterpreter* instance = m_instances[i];
    if (i >= 1 && instance) {
        for (int32_t k = 0; k < kShaderImages; ++k) {
            std::memcpy(instance->m_state.slotCells(uint32_t(k)), m_state.slotCells(uint32_t(k)),
                        sizeof(ShaderCell) * ShaderRegisterMap::kSlotCells);
            instance->m_state.stream[k] = m_state.stream[k];
        }
        std::memcpy(instance->m_state.desc, m_state.desc, sizeof m_state.desc);
    }
    return instance;
}

void PixelShaderInterpreter::runSpan(int32_t width, int32_t rows, int32_t lanes)
{
    ShaderState& s = m_state;
    // One to four lanes, dividing the width, and a program.
    if (lanes < 1 || lanes > 4 || !s.program || (width > 0 && width % lanes != 0))
        return;
    s.width = width;
    s.rows = rows;
    s.lanes = lanes;
    s.laneStart = 0;
    s.laneEnd = lanes;
    // The images bound, up to the first without pixels.
    s.imageCount = 0;
    while (s.imageCount < kShaderImages && s.desc[s.imageCount].pixels)
        ++s.imageCount;
    // Each image's quad steps and its cursor's row and pixel steps.
    for (int32_t i = 0; i < s.imageCount; ++i) {
        ShaderImageSlot sl = slot(i);
        sl.dxPerQuad() = 4 * sl.dxPerPixel();
        sl.dyPerQuad() = 4 * sl.dyPerPixel();
        const ShaderImageDesc& d = s.desc[i];
        ShaderImageCursor& c = s.stream[i];
        c.cursor = d.pixels;
        // Read in an earlier span: an advance before this span's first
        // read would move the fresh cursor past the pixels it is to read.
        c.flags &= ~uint32_t(kSlotStreamRead);
        if (i == 0 || (c.flags & kSlotStreamed)) {
            int64_t pixelBytes = int64_t(d.channels()) * d.bytesPerChannel();
            c.rowStep = d.stride() - pixelBytes * width;
            c.pixelStep = (c.flags & kSlotCursorFixed) ? 0 : pixelBytes;
        } else {
            c.pixelStep = c.rowStep = 0;
        }
    }
    // Constants load into their registers once.
    for (uint32_t k = 0; k < s.recordCount; ++k) {
        const ShaderInstruction& r = s.program[k];
        if (r.op == uint8_t(ShaderOp::Const))
            for (uint32_t& lane : s.reg(r.dst).u)
                lane = r.src3;
    }
    // Row by row, until cancelled.
    for (int32_t row = 0; row < rows; ++row) {
        if (s.cancel && s.cancel->load(std::memory_order_acquire))
            break;
        if (s.rowCounter)
            s.rowCounter->fetch_add(1, std::memory_order_relaxed);
        execute();
    }
}

void PixelShaderInterpreter::execute()
{
    ShaderState& s = m_state;
    const ShaderHandler* handlers = shaderHandlers();
    // Passes until the row's pixels are done.
    s.pixelsDone = 0;
    while (s.pixelsDone < s.width) {
        s.laneCounter = 0;
        for (uint32_t k = 0; k < s.recordCount;) {
            const ShaderInstruction& r = s.program[k];
            k = handlers[r.op](s, r, k);
            if (k == kShaderAbandonRow)
                return;
        }
    }
    // End of the row.
    for (int32_t i = 0; i < s.imageCount; ++i) {
        ShaderImageCursor& c = s.stream[i];
        bool streamed = c.flags & kSlotStreamed;
        if (i == 0 || streamed)
            c.cursor += c.rowStep;
        if (!(c.flags & kSlotReadsCoordinates))
            continue;
        ShaderImageSlot sl = slot(i);
        for (int j = 0; j < 4; ++j) {
            if (!streamed) {
                sl.rowY().f[j] += sl.dyPerRow();
                sl.rowX().f[j] += 4 * sl.dxPerRow();
                sl.y().f[j] = sl.rowY().f[j];
            } else {
                sl.y().f[j] += 4 * sl.dyPerRow();
            }
            sl.x().f[j] = sl.rowX().f[j];
        }
    }
}

} // namespace render
