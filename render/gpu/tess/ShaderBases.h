#pragma once
// The two abstract bases of the 3D context's shader objects: the shader
// translator's and the program constant setter's, with the setters every
// program constant object shares.

#include <cstdint>
#include <string>

namespace render {

class ShaderTranslatorBase {
public:
    virtual ~ShaderTranslatorBase() = default;
    virtual void prepare() { }
    virtual int32_t inputCount() const { return 0; }
    virtual int32_t outputCount() const { return 0; }
    virtual bool translate(const uint8_t* program, size_t size) = 0;
    virtual const char* text() const = 0;
    virtual const char* errorText() const = 0;
    virtual int32_t samplerCount() const { return 0; }
    virtual int32_t varyingCount() const { return 0; }
    virtual int32_t constantCount() const { return 0; }
    virtual bool isFragment() const = 0;
};

class ProgramConstantsBase {
public:
    virtual ~ProgramConstantsBase() = default;

    virtual void setVector1(int32_t reg, const int32_t* value) { setFloat1(reg, float(value[0])); }
    virtual void setVector2(int32_t reg, const int32_t* value) { setFloat2(reg, float(value[0]), float(value[1])); }
    virtual void setVector3(int32_t reg, const int32_t* value)
    {
        setFloat3(reg, float(value[0]), float(value[1]), float(value[2]));
    }
    // 'count' constants of four floats each from 'reg' on.
    virtual void setConstants(int32_t reg, const float* values, int32_t count) = 0;
    virtual void setMatrix(int32_t reg, const float* values, bool transposed) = 0;
    // The colour word's bytes, lowest first, over 255.
    virtual void setColor(int32_t reg, const uint32_t* argb);
    virtual void setConstants3(int32_t reg, const float* values) { setConstants(reg, values, 3); }
    virtual void setConstantsN(int32_t reg, const float* values, int32_t n) { setConstants(reg, values, n * 4); }
    virtual void setFloat1(int32_t reg, float x);
    virtual void setFloat2(int32_t reg, float x, float y);
    virtual void setFloat3(int32_t reg, float x, float y, float z);
    virtual void setSampler(int32_t unit, int32_t texture) = 0;
    virtual void apply() = 0;
    virtual int32_t registerCount() const { return 0; }
    // "fc3", "vc12": the register's name in the program text. Returned by
    // value: players on several threads name registers at once.
    virtual std::string registerName(bool fragment, int32_t index) const;
    virtual void reset() { }

protected:
    int32_t m_owner = 0;
};

} // namespace render
