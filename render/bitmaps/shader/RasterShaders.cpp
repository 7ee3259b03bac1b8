#include "render/bitmaps/shader/RasterShaders.h"

#include "render/bitmaps/shader/CompiledShader.h"
#include "render/bitmaps/shader/PixelShaderInterpreter.h"
#include "render/raster/context/RasterContext.h"

namespace render {

namespace {

// The slot bits a hook sets; the interpreter owns the others.
constexpr uint32_t kHookFlags = kSlotStreamed | kSlotCursorFixed;
// Rasterising workers have instances 1 to 15, the ones getInput serves.
constexpr int32_t kWorkerInstances = kShaderImages - 1;

void setSteps(ShaderImageSlot s, float dxPerPixel, float dyPerPixel, float dxPerRow, float dyPerRow)
{
    s.dxPerPixel() = dxPerPixel;
    s.dyPerPixel() = dyPerPixel;
    s.dxPerRow() = dxPerRow;
    s.dyPerRow() = dyPerRow;
}

void setHookFlags(ShaderImageSlot s, uint32_t flags) { s.flags() = (s.flags() & ~kHookFlags) | (flags & kHookFlags); }

} // namespace

static_assert(PixelShaderInstance::kInputSlots == kShaderImages);
static_assert(RasterContext::kMaxWorkers <= kWorkerInstances);

ShaderImageDesc widePixelImage(const RPixel* pixels, int32_t width)
{
    static_assert(sizeof(RPixel) == 4 * 2);
    return { int16_t(width), 1, ShaderImageDesc::makeFormat(kShaderPixels16, 4, int32_t(sizeof(RPixel)) * kMaxSpan),
             reinterpret_cast<uint8_t*>(const_cast<RPixel*>(pixels)) };
}

ShaderInstanceSet::ShaderInstanceSet(CompiledShader* compiled, const ShaderImageDesc* descriptors)
    : m_compiled(compiled)
    , m_first(PixelShaderInterpreter::createInstances(nullptr, compiled->program(), compiled->records(),
                                                      descriptors ? descriptors : compiled->descriptors, true))
{
    // Taken once, before any paint: getInput copies instance 0's slots,
    // which its thread may be changing while the workers paint.
    for (int32_t i = 0; i <= kWorkerInstances; ++i)
        m_instances[i] = i == 0 ? m_first : m_first->getInput(i);
}

ShaderInstanceSet::~ShaderInstanceSet()
{
    PixelShaderInterpreter::destroyInstances(m_first);
    m_compiled->release();
}

PixelShaderInterpreter& ShaderInstanceSet::at(int32_t i) { return *m_instances[i]; }

// ---- Shader fill ----

std::unique_ptr<ShaderFillInstance> ShaderFillInstance::create(CompiledShader* compiled)
{
    auto set = std::make_shared<ShaderInstanceSet>(compiled, nullptr);
    std::unique_ptr<ShaderFillInstance> first(new ShaderFillInstance(set, 0));
    for (int32_t i = 1; i <= kWorkerInstances; ++i)
        first->m_workers.emplace_back(new ShaderFillInstance(set, i));
    return first;
}

ShaderFillInstance::ShaderFillInstance(std::shared_ptr<ShaderInstanceSet> set, int32_t index)
    : m_set(std::move(set)), m_index(index)
{
}

ShaderFillInstance::~ShaderFillInstance() = default;

void ShaderFillInstance::runSpan(int32_t count, int32_t rows, int32_t lanes)
{
    PixelShaderInterpreter& in = m_set->at(m_index);
    in.descriptor(0) = { int16_t(outputWidth), int16_t(outputHeight), outputFormat, reinterpret_cast<uint8_t*>(output) };
    for (int32_t i = 0; i < kInputSlots; ++i) {
        const ShaderInputSlot& input = inputs[i];
        ShaderImageSlot s = in.slot(i);
        setSteps(s, input.matrix[0], input.matrix[1], input.matrix[2], input.matrix[3]);
        s.originX() = input.offsetX;
        s.originY() = input.offsetY;
        setHookFlags(s, input.flags);
    }
    for (int32_t k = 0; k < 2; ++k) {
        const ShaderCoordinates& c = coordinates[k];
        ShaderImageSlot s = in.slot(k);
        setSteps(s, c.stepX, c.stepY, c.zero, c.one);
        s.originX() = c.centreX;
        s.originY() = c.centreY;
        for (int j = 0; j < 4; ++j) {
            s.x().f[j] = s.rowX().f[j] = c.laneX[j];
            s.y().f[j] = s.rowY().f[j] = c.laneY[j];
        }
    }
    in.runSpan(count, rows, lanes);
}

PixelShaderInstance* ShaderFillInstance::forWorker(int32_t workerIndex)
{
    if (workerIndex < 0)
        return this;
    if (workerIndex >= int32_t(m_workers.size()))
        return nullptr;
    ShaderFillInstance& w = *m_workers[size_t(workerIndex)];
    w.outputWidth = outputWidth;
    w.outputHeight = outputHeight;
    w.outputFormat = outputFormat;
    w.outputReserved = outputReserved;
    for (int32_t i = 0; i < kInputSlots; ++i)
        w.inputs[i] = inputs[i];
    return &w;
}

// ---- Blend shader ----

std::unique_ptr<BlendShaderProgram> BlendShaderProgram::create(CompiledShader* compiled)
{
    ShaderImageDesc descriptors[kShaderImages];
    for (int32_t i = 0; i < kShaderImages; ++i)
        descriptors[i] = compiled->descriptors[i];
    for (int32_t i = 0; i < 3; ++i)
        descriptors[i] = widePixelImage(nullptr, kMaxSpan);
    auto set = std::make_shared<ShaderInstanceSet>(compiled, descriptors);
    std::unique_ptr<BlendShaderProgram> first(new BlendShaderProgram(set, 0));
    for (int32_t i = 1; i <= kWorkerInstances; ++i)
        first->m_workers.emplace_back(new BlendShaderProgram(set, i));
    return first;
}

BlendShaderProgram::BlendShaderProgram(std::shared_ptr<ShaderInstanceSet> set, int32_t index)
    : m_set(std::move(set)), m_index(index)
{
    PixelShaderInterpreter& in = m_set->at(index);
    setHookFlags(in.slot(1), kSlotStreamed);
    setHookFlags(in.slot(2), kSlotStreamed);
}

BlendShaderProgram::~BlendShaderProgram() = default;

void BlendShaderProgram::runSpan(int32_t count, int32_t lanes)
{
    PixelShaderInterpreter& in = m_set->at(m_index);
    in.descriptor(0).pixels = reinterpret_cast<uint8_t*>(destination);
    in.descriptor(1).pixels = reinterpret_cast<uint8_t*>(destination);
    in.descriptor(2).pixels = reinterpret_cast<uint8_t*>(const_cast<RPixel*>(source));
    setHookFlags(in.slot(2), singleColourInput ? kSlotStreamed | kSlotCursorFixed : uint32_t(kSlotStreamed));
    in.runSpan(count, 1, lanes);
}

BlendShaderInstance* BlendShaderProgram::forWorker(int32_t workerIndex)
{
    if (workerIndex < 0)
        return this;
    return workerIndex < int32_t(m_workers.size()) ? m_workers[size_t(workerIndex)].get() : nullptr;
}

} // namespace render
