/*
 * Runs a compiled shader as a filter through the pixel shader interpreter. The program holds a
 * reference to the compiled shader and creates instances; each instance owns one interpreter,
 * binds images and coordinates to it, and then runs spans.
 */
#include "render/bitmaps/shader/FilterShaderProgram.h"

#include "render/bitmaps/shader/CompiledShader.h"
#include "render/bitmaps/shader/PixelShaderInterpreter.h"

namespace render {

namespace {

// The filter's 32-bit stores are 8-bit premultiplied four-channel images.
ShaderImageDesc describe(const ShaderImage& image)
{
    return { int16_t(image.width), int16_t(image.height), ShaderImageDesc::makeFormat(kShaderPixels8, 4, image.pitch),
             image.pixels };
}

class FilterShaderInstance final : public ShaderInstance {
public:
    explicit FilterShaderInstance(const CompiledShader& compiled)
        : m_in(PixelShaderInterpreter::createInstances(nullptr, compiled.program(), compiled.records(),
                                                       compiled.descriptors, false))
    {
    }
    ~FilterShaderInstance() override { PixelShaderInterpreter::destroyInstances(m_in); }

    // The input's one-pixel transparent frame is part of the image, so
    // reads one pixel past an edge see it; the origin moves the
    // coordinates onto the framed image.
    void setInputImage(int32_t index, const ShaderImage& image) override
    {
        // Descriptor 0 is the output, so input n uses n + 1; with 16 descriptors the last accepted
        // input is 14.
        if (index < 0 || index + 1 >= kShaderImages)
            return;
        ShaderImage framed = image;
        // Steps back one row and one 4-byte pixel, so the caller's memory must really hold a
        // one-pixel frame on all four sides.
        framed.pixels = image.pixels - image.pitch - 4;
        framed.width = image.width + 2;
        framed.height = image.height + 2;
        m_in->descriptor(index + 1) = describe(framed);
        ShaderImageSlot s = m_in->slot(index + 1);
        s.originX() = s.originY() = 0.5f;
    }
    void setOutputImage(const ShaderImage& image) override { m_in->descriptor(0) = describe(image); }
    void setCoordinates(int32_t set, float x, float y) override
    {
        // An unscaled walk: x grows by 1 per pixel and y by 1 per row, so pixel 3 of row 2 lies at
        // (x + 3, y + 2).
        ShaderImageSlot s = m_in->slot(set);
        s.dxPerPixel() = 1;
        s.dyPerPixel() = 0;
        s.dxPerRow() = 0;
        s.dyPerRow() = 1;
        s.placeLanes(x, y);
    }
    void runSpan(int32_t width, int32_t rows, int32_t lanes) override { m_in->runSpan(width, rows, lanes); }

private:
    PixelShaderInterpreter* m_in;
};

} // namespace

FilterShaderProgram::~FilterShaderProgram() { m_compiled->release(); }

void FilterShaderProgram::release()
{
    // The last release deletes the program, and its destructor then gives back the compiled
    // shader.
    if (--m_count == 0)
        delete this;
}

std::unique_ptr<ShaderInstance> FilterShaderProgram::createInstance(void*)
{
    // The instance takes no reference of its own to the compiled shader.
    return std::make_unique<FilterShaderInstance>(*m_compiled);
}

} // namespace render
