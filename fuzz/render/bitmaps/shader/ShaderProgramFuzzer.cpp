// Pixel-shader records through the load check and, when taken, through the
// interpreter over small images of every kind: a refused program must say
// why, a taken one must stay inside its images (the buffers are exact, so
// the sanitizer sees any stray access) and end every row. The first byte
// picks the output kind, the lanes and the width; the second the rows.
// A taken program also runs as a blend shader over exact runs of wide
// pixels, with a run of sources and with one source colour.

#include "render/bitmaps/shader/CompiledShader.h"
#include "render/bitmaps/shader/PixelShaderInterpreter.h"
#include "render/bitmaps/shader/RasterShaders.h"
#include "render/bitmaps/shader/ShaderProgramCheck.h"
#include "render/raster/blend/BlendMode.h"
#include "render/raster/blend/BlendSpan.h"

#include <cstdlib>
#include <string>
#include <vector>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const int32_t rows = 1 + data[1] % 3;
    std::vector<render::ShaderInstruction> program;
    std::string error;
    if (!render::decodeShaderProgram(data + 2, size - 2, program, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    const int32_t width = 1 + (mode >> 4) % 9;
    const uint32_t kind = mode & 3;   // 3: a kind that is never written
    const int32_t channels = kind == render::kShaderPixelsFloat ? 1 + (mode >> 2 & 3) : 4;
    const int32_t pixelBytes = kind == render::kShaderPixelsFloat ? 4 * channels : kind == render::kShaderPixels16 ? 8 : 4;

    std::vector<uint8_t> output(size_t(width) * rows * pixelBytes);
    std::vector<uint8_t> argb(5 * 3 * 4, 0x5a), wide(2 * 2 * 8, 0x33), floats(3 * 2 * 2 * 4, 0x40);
    std::vector<uint8_t> stream(size_t(width) * rows * 4, 0x77);
    render::ShaderImageDesc desc[render::kShaderImages] = {
        { int16_t(width), int16_t(rows), render::ShaderImageDesc::makeFormat(kind, channels, width * pixelBytes), output.data() },
        { 5, 3, render::ShaderImageDesc::makeFormat(render::kShaderPixels8, 4, 20), argb.data() },
        { 2, 2, render::ShaderImageDesc::makeFormat(render::kShaderPixels16, 4, 16), wide.data() },
        { 3, 2, render::ShaderImageDesc::makeFormat(render::kShaderPixelsFloat, 2, 24), floats.data() },
        { int16_t(width), int16_t(rows), render::ShaderImageDesc::makeFormat(render::kShaderPixels8, 4, width * 4), stream.data() },
    };
    render::PixelShaderInterpreter* in =
        render::PixelShaderInterpreter::createInstances(nullptr, program.data(), program.size(), desc, false);
    if (!in->hasProgram())
        std::abort();
    in->slot(4).flags() = render::kSlotStreamed;
    for (int32_t i = 0; i < 4; ++i) {
        render::ShaderImageSlot s = in->slot(i);
        s.dxPerPixel() = 1;
        s.dyPerRow() = 1;
        s.placeLanes(0.5f, 0.5f);
    }
    const int32_t lanes = width >= 4 ? 4 : width;
    const int32_t whole = width - width % lanes;
    in->runSpan(whole, rows, lanes);
    if (width > whole) {
        in->descriptor(0).pixels = output.data() + size_t(whole) * pixelBytes;
        in->descriptor(4).pixels = stream.data() + size_t(whole) * 4;
        in->descriptor(0).width = in->descriptor(4).width = int16_t(width - whole);
        in->runSpan(width - whole, rows, width - whole);
    }
    render::PixelShaderInterpreter::destroyInstances(in);

    std::unique_ptr<render::BlendShaderProgram> blend = render::BlendShaderProgram::create(new render::CompiledShader(program));
    for (bool single : { false, true }) {
        std::vector<render::RPixel> below(size_t(width), render::RPixel { 10, 20, 30, 40 });
        std::vector<render::RPixel> above(single ? 1 : size_t(width), render::RPixel { 50, 60, 70, 80 });
        render::blendSpan(above.data(), below.data(), width, render::kBlendShader, single, blend.get());
    }
    return 0;
}
