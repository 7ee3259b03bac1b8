/*
 * Keeps one string per recorded call in a public list, in order of arrival, so a test can compare
 * a whole replay with a list of expected lines. Lines that carry arguments are joined by one
 * private helper; two of the setters leave no line.
 */
#pragma once
// A path sink that writes each call it gets as a line of text, for tests
// that check what a replay sends.

#include "render/raster/paths/GpuPathSink.h"

#include <sstream>
#include <string>
#include <vector>

namespace render::gpu::test {

class RecordingPathSink final : public render::GpuPathSink {
public:
    std::vector<std::string> calls;

    void begin(int32_t fills, int32_t lines) override { add("begin ", fills, " ", lines); }
    // Leaves a line but builds nothing: the caller gets null instead of a path.
    std::unique_ptr<render::GpuRendererPath> end() override
    {
        calls.push_back("end");
        return nullptr;
    }
    void setFill0(int32_t index, bool evenOdd) override { add("fill0 ", index, evenOdd ? " evenodd" : " nonzero"); }
    void setFill1(int32_t index, bool evenOdd) override { add("fill1 ", index, evenOdd ? " evenodd" : " nonzero"); }
    void setLine(int32_t index) override { add("line ", index); }
    void moveTo(int32_t x, int32_t y) override { add("move ", x, " ", y); }
    void lineTo(int32_t x, int32_t y) override { add("line to ", x, " ", y); }
    void curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) override
    {
        add("curve ", cx, " ", cy, " ", x, " ", y);
    }
    // A stream prints a bool as 1 or 0, so false gives "wide 0".
    void setWideCoordinates(bool on) override { add("wide ", on); }
    void setSingleFill(bool) override { }
    void setFillRuleOverride(bool, bool) override { }
    void setNoGpuBuffers(bool on) override { add("no buffers ", on); }

private:
    template <class... T>
    void add(const T&... parts)
    {
        // A new stream for each call keeps earlier text out of the line.
        std::ostringstream o;
        (o << ... << parts);
        calls.push_back(o.str());
    }
};

} // namespace render::gpu::test
