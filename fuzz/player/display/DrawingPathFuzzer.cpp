// drawPath and drawTriangles with random vectors: commands (any int,
// valid codes most of the time), coordinates (any float bits, NaN and
// infinities included), windings, indices and texture coordinates. Each
// input is recorded, copied, read back into bounds and GPU paths and built
// into edges under a random matrix at anti-alias size 4, never reading past
// the vectors or crashing.

#include "fuzz/support/FuzzBytes.h"
#include "player/display/drawinglist/DrawingEdges.h"
#include "player/display/drawinglist/DrawingGpu.h"
#include "player/display/drawinglist/DrawingList.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace coreplayer;

namespace {

struct Reader : fuzz::FuzzBytes {
    // Mostly small numbers; NaN, infinities and float bits folded into
    // +-4000 pixels (the edge builder cuts a curve across the whole
    // 32-bit range into tens of thousands of edges, which is slow, not wrong).
    double number()
    {
        const uint8_t kind = byte();
        if (kind < 200)
            return double(int8_t(byte())) * 2.5;
        if (kind < 215) {
            static constexpr double kSpecial[] = { NAN, INFINITY, -INFINITY, -0.0, 1e-40 };
            return kSpecial[byte() % 5];
        }
        const uint32_t bits = word();
        float f;
        std::memcpy(&f, &bits, 4);
        return std::isfinite(f) ? std::fmod(double(f), 4000.0) : double(f);
    }
};

struct NullPath final : render::GpuRendererPath {
    bool drawn = false;
    bool isEmpty() const override { return !drawn; }
    void setFill(int32_t, std::unique_ptr<render::GpuFill>) override { }
    void setStroke(int32_t, std::unique_ptr<render::GpuStroke>) override { }
};

struct NullSink final : render::GpuPathSink {
    std::unique_ptr<NullPath> path;
    void begin(int32_t, int32_t) override { path = std::make_unique<NullPath>(); }
    std::unique_ptr<render::GpuRendererPath> end() override { return std::move(path); }
    void setFill0(int32_t, bool) override { }
    void setFill1(int32_t, bool) override { }
    void setLine(int32_t) override { }
    void setWideCoordinates(bool) override { }
    void setSingleFill(bool) override { }
    void setFillRuleOverride(bool, bool) override { }
    void setNoGpuBuffers(bool) override { }
    void moveTo(int32_t, int32_t) override { }
    void lineTo(int32_t, int32_t) override { if (path) path->drawn = true; }
    void curveTo(int32_t, int32_t, int32_t, int32_t) override { if (path) path->drawn = true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in { { data, size } };
    DrawingList list(nullptr);
    const uint8_t entries = in.byte() % 8;
    for (uint8_t e = 0; e < entries && in.n; ++e) {
        const uint8_t what = in.byte();
        if (what & 1)
            list.lineStyle(in.byte() % 12, 0xff, 100, false, uint16_t(in.byte() & 0x3f7), in.byte() * 8);
        if (what & 2)
            list.beginFill(0xff00, 100, false);
        const int32_t count = in.byte() % 24;
        std::vector<int32_t> commands(static_cast<size_t>(count));
        for (int32_t& c : commands)
            c = in.byte() < 230 ? int32_t(in.byte() % 7) : int32_t(in.word());
        std::vector<double> numbers(size_t(in.byte() % 64));
        for (double& v : numbers)
            v = in.number();
        if (what & 4) {
            list.drawPath(commands.data(), count, numbers.data(), int32_t(numbers.size()), 1 + (what >> 7));
        } else {
            std::vector<double> uvt(size_t(in.byte() % 32));
            for (double& v : uvt)
                v = in.number();
            list.drawTriangles(numbers.data(), int32_t(numbers.size()), commands.data(), count, uvt.data(),
                int32_t(uvt.size()), int32_t(in.byte() % 3) - 1);
        }
        if (what & 8)
            list.endFill();
    }
    std::unique_ptr<DrawingList> copy = DrawingList::copy(list, nullptr);
    updateExactBounds(*copy);
    NullSink sink;
    PathBufferSender sender;
    buildGpuPaths(*copy, sink, &sender);
    DrawingBuild build;
    render::MATRIX::setScaleFloat(float(int8_t(in.byte())) / 64, float(int8_t(in.byte())) / 64, build.matrix);
    build.display.antialias = 4;
    DrawingShape shape;
    buildDrawingEdges(*copy, build, shape);
    return 0;
}
