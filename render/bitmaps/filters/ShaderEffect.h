#pragma once
// The shader filter: a pixel-shader program over the destination rectangle,
// with the filtered object as its first image input. The program data is
// a counted reference; the script Shader object is kept by the script
// filter object and named here only for equality.

#include "render/bitmaps/filters/FilterEffect.h"

namespace render {

// An image of a shader program: 32-bit pixels, 'pitch' bytes from a row to
// the next (negative for a store whose rows run bottom-up).
struct ShaderImage {
    uint8_t* pixels = nullptr;   // pixel (0, 0)
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    int32_t format = 0;
};

// One interpreter instance of a program (the pixel-shader interpreter's).
class ShaderInstance {
public:
    virtual ~ShaderInstance() = default;
    virtual void setInputImage(int32_t index, const ShaderImage& image) = 0;
    virtual void setOutputImage(const ShaderImage& image) = 0;
    // Coordinate set 'set' (0 or 1): (x, y) for lane 0 of the first pixel,
    // four lanes one pixel apart along x, the identity as the step per pixel
    // and per row.
    virtual void setCoordinates(int32_t set, float x, float y) = 0;
    // Runs the program over 'rows' rows of 'width' pixels, 'lanes' (1 to 4)
    // pixels a step.
    virtual void runSpan(int32_t width, int32_t rows, int32_t lanes) = 0;
};

// A shader's program data (counted); what the interpreter runs.
class ShaderProgramData {
public:
    virtual void addRef() = 0;
    virtual void release() = 0;
    // An instance from the pool of 'owner'; null when none can be made.
    virtual std::unique_ptr<ShaderInstance> createInstance(void* owner) = 0;

protected:
    ~ShaderProgramData() = default;
};

class ShaderEffect final : public FilterEffect {
public:
    // 'owner': whose interpreter pool runs the program.
    explicit ShaderEffect(void* owner) : m_owner(owner) { }
    ~ShaderEffect() override;

    int32_t legacyKind() const override { return 0; }
    FilterId filterId() const override { return FilterId::Shader; }
    const char* className() const override { return "zolvo.filters.ShaderFilter"; }
    QX_FILTER_EFFECT_OPERATIONS
    std::unique_ptr<FilterEffect> clone() const override;
    // The same Shader object (the extensions are not compared).
    bool equals(const FilterEffect& other) const override;

    // Keeps the Shader's identity and a reference to its program data,
    // dropping the previous one.
    void setShader(const void* shader, ShaderProgramData* program);
    const void* shader() const { return m_shader; }
    ShaderProgramData* program() const { return m_program; }
    void* owner() const { return m_owner; }

    int32_t leftExtension = 0;
    int32_t rightExtension = 0;
    int32_t topExtension = 0;
    int32_t bottomExtension = 0;

private:
    const void* m_shader = nullptr;
    ShaderProgramData* m_program = nullptr;
    void* m_owner;
};

} // namespace render
