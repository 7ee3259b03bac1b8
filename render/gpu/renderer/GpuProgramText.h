#pragma once
// The text of the renderer's GLSL ES 1.00 programs, written into the two
// stages of a program builder with the attribute locations and sampler
// units they need: the bitmap copies, the vertex-colour mesh and the
// shape fill of every fill kind, flag set and stroke type, each closed by
// the colour-transform and blend snippets of its fragment stage.

#include "render/3d/tshl/ShaderBackEnd.h"
#include "render/gpu/renderer/GpuProgramKeys.h"

namespace render::gpu {

// The colour-transform lines of a fragment stage working on "cur_color":
// a full or alpha-only transform (or none), then the premultiply line for
// a source that is not premultiplied yet.
void emitColorTransformSnippet(ShaderBackEnd& builder, bool transform, bool alphaOnly, bool premultiplied);
// The blend lines for the effective blend mode: only "invert" changes the
// shader when the GL blend unit blends; with framebuffer fetch every mode
// but 0 combines with the destination here.
void emitBlend(ShaderBackEnd& builder, int32_t blend, FramebufferFetch fetch);

// A copy of a texture rectangle; 'positioned' vertices carry their target
// offset in a_position.xy and their source position in a_position.zw.
void writeBitmapCopyProgram(ShaderBackEnd& builder, bool positioned, uint16_t flags, int32_t blend,
    const GpuProgramTextOptions& options);
void writeVertexColorProgram(ShaderBackEnd& builder, int32_t blend, const GpuProgramTextOptions& options);
void writeShapeFillProgram(ShaderBackEnd& builder, GpuFillKind kind, const GpuProgramVariant& variant,
    const GpuProgramTextOptions& options);

// The program of any key the builders make; false for a kind none makes.
bool writeProgramText(ShaderBackEnd& builder, uint32_t kind, uint32_t variant, const GpuProgramTextOptions& options);

} // namespace render::gpu
