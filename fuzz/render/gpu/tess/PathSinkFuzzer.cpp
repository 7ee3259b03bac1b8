// Path buffer entries with random commands and coordinates (small, huge,
// wide, NaN and infinities, degenerate curves), random fill and line
// styles and sink settings go through the path buffer's GPU route into the
// renderer's path sink and are drawn, twice under random matrices, through
// a target that checks every index it is handed against the points it
// indexes. Triangles entries go through the mesh builder as well.

#include "fuzz/render/gpu/tess/CheckingDrawTarget.h"
#include "fuzz/support/FuzzBytes.h"
#include "render/gpu/tess/ShapeDrawTarget.h"
#include "render/gpu/tess/TessPathSink.h"
#include "render/gpu/tess/TessTriangleMesh.h"
#include "render/raster/paths/GraphicsPathBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace render;
using fuzz::CheckingTarget;

namespace {

// Turns one input into one shape and draws it. A single Reader is consumed front to back: sink
// settings first, then up to five entries, then styles, then the choices for two draw passes. The
// entries share one buffer and one sink, and the pen returned by one send goes into the next. The
// shape comes from endShape after the last entry, and gets its fills and strokes before it is
// drawn.
struct Reader : fuzz::FuzzBytes {
    // The first byte picks the kind of value: below 160 a multiple of 40 from -5120 to 5080, below
    // 200 a multiple of 8 within about 262144 of zero, below 215 a special, otherwise raw bits.
    // Kind 100 and then byte 0xFF give -1 * 40 = -40.
    float number()
    {
        const uint8_t kind = byte();
        if (kind < 160)
            return float(int8_t(byte())) * 40;
        if (kind < 200)
            return float(int16_t(word())) * 8;
        if (kind < 215) {
            static constexpr float kSpecial[] = {NAN, INFINITY, -INFINITY, -0.0f, 2.1e9f, -2.1e9f, 1e30f};
            return kSpecial[byte() % 7];
        }
        const uint32_t bits = word();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

std::array<float, 6> matrixFrom(Reader& in)
{
    const uint8_t kind = in.byte();
    if (kind < 128) {
        // Adding 1 keeps the scale above zero, from 1/64 to 4.
        const float s = float(1 + in.byte()) / 64;
        return {s, 0, 0, s, 0, 0};
    }
    if (kind < 160)
        return {1, 2, 2, 4, 0, 0}; // singular
    std::array<float, 6> m {};
    for (float& v : m) {
        const float x = in.number();
        // NaN and infinities become 1, so this kind of matrix is finite too.
        v = std::isfinite(x) ? x / 4096 : 1;
    }
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in {{data, size}};
    GraphicsPathBuffer buffer;
    TessPathSink sink;
    const uint8_t settings = in.byte();
    sink.setWideCoordinates(settings & 1);
    sink.setSingleFill(settings & 2);
    sink.setFillRuleOverride(settings & 4, settings & 8);
    sink.setNoGpuBuffers(settings & 16);
    sink.begin(2, 2);
    SPOINT pen;
    std::vector<std::unique_ptr<GpuFill>> fills;
    std::vector<std::unique_ptr<TessTriangleMesh>> meshes;
    TessMeshBuilder builder;
    GpuFill bitmap;
    bitmap.kind = GpuFill::Kind::Bitmap;
    const uint8_t entries = in.byte() % 6;
    for (uint8_t e = 0; e < entries && in.n; ++e) {
        const uint8_t what = in.byte();
        const uint32_t count = in.byte() % 40;
        PathRange commands, numbers, uvt;
        uint32_t* c = buffer.appendCommands(count, commands);
        // Filled before the next append, so c need not stay valid across it. 240 of 256 selector
        // values give a word from 0 to 6, the rest an arbitrary one.
        for (uint32_t i = 0; i < count; ++i)
            c[i] = in.byte() < 240 ? in.byte() % 7 : in.word();
        const uint32_t floats = in.byte() % 96;
        float* f = buffer.appendData(floats, numbers);
        for (uint32_t i = 0; i < floats; ++i)
            f[i] = in.number();
        if (what & 1) {
            // The bits of what choose the arguments: 0xB7 gives 2 here, then 91 % 3 = 1, 22 & 1 =
            // 0 and 11 % 3 = 2 in the send.
            PathEntry entry {commands, numbers, 1 + (what >> 7), false};
            pen = buffer.sendPathToRenderer(sink, entry, (what >> 1) % 3, (what >> 3) & 1, (what >> 4) % 3, pen);
        } else {
            const uint32_t uvtCount = in.byte() % 64;
            float* u = buffer.appendUvt(uvtCount, uvt);
            for (uint32_t i = 0; i < uvtCount; ++i)
                u[i] = in.number();
            // The words written as commands serve as the entry's second range here. The top two
            // bits of what, 0 to 3, give -1, 0, 1 and -1.
            TrianglesEntry entry {numbers, commands, uvt, int32_t(what >> 6) % 3 - 1};
            pen = buffer.sendTrianglesToRenderer(sink, entry, what & 2, what & 4, &bitmap, fills, pen, 1);
            // A null mesh is skipped; release passes ownership to the list.
            if (auto mesh = buffer.buildTriangleMesh(builder, entry, &bitmap, what & 4))
                meshes.emplace_back(static_cast<TessTriangleMesh*>(mesh.release()));
        }
    }
    std::unique_ptr<TessellatedShape> shape = sink.endShape();
    for (int32_t i = 1; i <= 2; ++i) {
        auto fill = std::make_unique<GpuFill>();
        fill->argb = in.word();
        shape->setFill(i, std::move(fill));
        auto stroke = std::make_unique<GpuStroke>();
        stroke->width = float(in.byte()) * float(1 + in.byte() % 8);
        stroke->startCaps = in.byte() % 3;
        stroke->endCaps = in.byte() % 3;
        stroke->joints = in.byte() % 3;
        stroke->miterLimit = 1 + float(in.byte()) / 16;
        const uint8_t scaling = in.byte();
        // 0x83 gives (131 % 4) * 2 = 6, with hinting on from the top bit.
        stroke->scaleMode = (scaling % 4) * 2;
        stroke->pixelHinting = scaling & 0x80;
        shape->setStroke(i, std::move(stroke));
    }
    for (int32_t pass = 0; pass < 2; ++pass) {
        // A new target each pass but the same shape, so the second draw meets whatever the first
        // left in it, unless the buffers were dropped in between. Samples run from 1 to 16.
        CheckingTarget target(shape.get(), matrixFrom(in), 1 << (in.byte() % 5));
        shape->draw(target);
        fuzz::fuzzCheck(!target.ordered());
        if (in.byte() & 1)
            shape->dropGpuBuffers();
        for (auto& mesh : meshes)
            mesh->draw(target);
    }
    fuzz::fuzzCheck(shape->memorySize() > 0);
    return 0;
}
