#pragma once
// Turning a drawing list into renderer paths for the GPU renderer. Each
// renderer path holds at most 513 fills or stroked subpaths; cubic curves
// go out as quadratic pieces (tolerance 4 twips through a scale of 0.2).
// Paths and triangles of the path buffer are handed to 'PathEntrySender'.

#include "player/display/drawinglist/DrawingCommands.h"
#include "render/raster/paths/GpuPathSink.h"
#include "render/raster/paths/GraphicsPathBuffer.h"

#include <memory>
#include <vector>

namespace coreplayer {

class DrawingList;

// Triangles with a bitmap fill and no line style: a textured mesh among
// the paths, drawn after the first 'pathsBefore' of them (the paths made
// from the commands before it); the renderer files its mesh of them here.
struct GpuTexturedTriangles {
    render::TrianglesEntry entry;
    std::unique_ptr<render::GpuFill> fill;
    size_t pathsBefore = 0;
    std::unique_ptr<render::GpuTriangleMesh> mesh;
};

class GpuPaths {
public:
    virtual ~GpuPaths() = default;
    std::vector<std::unique_ptr<render::GpuRendererPath>> paths;
    std::vector<GpuTexturedTriangles> textured;
};

// Sends path-buffer entries to the sink; returns the entry's end point.
class PathEntrySender {
public:
    virtual ~PathEntrySender() = default;
    virtual render::SPOINT sendPath(render::GpuPathSink& sink, const render::GraphicsPathBuffer& buffer, const render::PathEntry& entry,
        int32_t fillIndex, int32_t fillFlag, int32_t strokeIndex, render::SPOINT pen) = 0;
    // 'fill' is the open fill (already selected unless textured), or null;
    // per-triangle fills are appended to 'fills'.
    virtual render::SPOINT sendTriangles(render::GpuPathSink& sink, const render::GraphicsPathBuffer& buffer, const render::TrianglesEntry& entry,
        const render::GpuFill* fill, bool hasLine, std::vector<std::unique_ptr<render::GpuFill>>& fills, int32_t fillFlag,
        render::SPOINT pen) = 0;
};

// The path buffer's own GPU route.
class PathBufferSender final : public PathEntrySender {
public:
    render::SPOINT sendPath(render::GpuPathSink& sink, const render::GraphicsPathBuffer& buffer, const render::PathEntry& entry, int32_t fillIndex,
        int32_t fillFlag, int32_t strokeIndex, render::SPOINT pen) override;
    render::SPOINT sendTriangles(render::GpuPathSink& sink, const render::GraphicsPathBuffer& buffer, const render::TrianglesEntry& entry,
        const render::GpuFill* fill, bool hasLine, std::vector<std::unique_ptr<render::GpuFill>>& fills, int32_t fillFlag,
        render::SPOINT pen) override;
};

std::unique_ptr<render::GpuFill> gpuFillFromCommand(const DrawingList& list, const drawing::Command& fill);
std::unique_ptr<render::GpuStroke> gpuStrokeFromLineStyle(const DrawingList& list, const drawing::Command& style,
    const drawing::Command* lineFill);
// 'sender' may be null: path and triangles commands then send nothing.
std::unique_ptr<GpuPaths> buildGpuPaths(const DrawingList& list, render::GpuPathSink& sink, PathEntrySender* sender);

} // namespace coreplayer
