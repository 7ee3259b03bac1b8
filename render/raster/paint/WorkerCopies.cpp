// The per-worker copies of colour sources: a worker context paints with its
// own instance of every colour (active links, in-state, pixel key and
// colour are per worker), made on first use in the worker's temporary pool
// and forgotten when the colour is added again or the banded paint ends.

#include "render/raster/color/RColor.h"

#include "render/raster/blend/BlendShader.h"
#include "render/raster/color/ShaderFill.h"

#include "render/raster/blend/FilterList.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "render/raster/tables/RasterTables.h"

#include <cstring>
#include <new>

namespace render {

RColor* RColor::forWorker(int32_t workerIndex)
{
    if (workerIndex < 0 || isWorkerCopy || !workerCopies || workerIndex >= rasterWorkerCount() || !context)
        return this;
    RColor*& copy = workerCopies[workerIndex];
    if (!copy) {
        RasterContext* worker = context->workerContext(workerIndex);
        if (!worker)
            return this;
        copy = cloneForWorker(*this, *worker);
    }
    return copy;
}

RColor* RColor::cloneForWorker(RColor& source, RasterContext& worker)
{
    void* memory = worker.tempPool().allocate(sizeof(RColor));
    RColor* copy = new (memory) RColor(true);
    copy->isWorkerCopy = true;
    copy->layerOrder = source.layerOrder;
    copy->kind = source.kind;
    copy->flags = source.flags;
    copy->fill = source.fill;
    copy->span = source.span;
    copy->pixel = source.pixel;
    copy->color = source.color;
    copy->context = &worker;
    copy->row = &worker.row();
    copy->pixelKey = kNoPixel;
    copy->kindData = source.kindData;
    if (source.kind == ColorKind::SubpixelGlyphs || source.kind == ColorKind::GreyGlyphs)
        copy->kindData = GlyphImageRun::copyForWorker(worker.tempPool(), *static_cast<GlyphImageRun*>(source.kindData));
    if (source.kind == ColorKind::Shader && source.kindData) {
        // The record's lane coordinates change per run, so each worker has
        // its own, with the instance of its thread; the colour table is shared.
        const auto& own = *static_cast<const ShaderRecord*>(source.kindData);
        auto* record = new (worker.tempPool().allocate(sizeof(ShaderRecord))) ShaderRecord(own);
        record->shaderInstance = own.shaderInstance ? own.shaderInstance->forWorker(worker.workerIndex()) : nullptr;
        copy->kindData = record;
    }
    copy->savedKind = source.savedKind;
    copy->clipValue = source.clipValue > 1
        ? reinterpret_cast<uintptr_t>(reinterpret_cast<RColor*>(source.clipValue)->forWorker(worker.workerIndex()))
        : source.clipValue;
    if (source.layerStack) {
        void* stackMemory = worker.tempPool().allocate(sizeof(FilterList));
        std::memcpy(stackMemory, static_cast<const void*>(source.layerStack), sizeof(FilterList));
        copy->layerStack = static_cast<FilterList*>(stackMemory);
        copy->layerStack->borrowed = true;
        copy->seeThrough = 1;
    } else {
        copy->seeThrough = source.seeThrough;
        BlendShaderInstance* input = source.blendShaderInput;
        copy->blendShaderInput = input ? input->forWorker(worker.workerIndex()) : nullptr;
    }
    return copy;
}

} // namespace render
