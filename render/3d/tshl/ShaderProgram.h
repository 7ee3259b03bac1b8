#pragma once
// A linked GPU program as its users see it: uniforms set by name and the
// program made current. The GPU renderer's program cache and the 3D
// context's draw hold programs through this interface.
//
// Names are looked up by address: a caller passes the same constant text
// each time, so that the lookups can be cached. Every setter answers true
// when the name has a location and does nothing otherwise.

#include <cstdint>

namespace render {

class ShaderProgram {
public:
    virtual ~ShaderProgram() = default;

    virtual bool setFloatArray(const char* name, const float* values, int32_t count) = 0;
    virtual bool setFloat2Array(const char* name, const float* values, int32_t count) = 0;
    virtual bool setFloat3Array(const char* name, const float* values, int32_t count) = 0;
    virtual bool setFloat4Array(const char* name, const float* values, int32_t count) = 0;
    virtual bool hasUniform(const char* name) = 0;
    // A packed colour word, byte 0 first, each byte divided by 255.
    virtual bool setColour(const char* name, uint32_t colour) = 0;
    virtual bool setMatrix3Array(const char* name, const float* values, int32_t count) = 0;
    virtual bool setMatrix4Array(const char* name, const float* values, int32_t count) = 0;
    virtual bool setFloat(const char* name, float a) = 0;
    virtual bool setFloat2(const char* name, float a, float b) = 0;
    virtual bool setFloat3(const char* name, float a, float b, float c) = 0;
    virtual bool setInt(const char* name, int32_t value) = 0;
    virtual void use() = 0;
    virtual void unuse() = 0;
    // Off, the location cache is emptied and names are looked up each time.
    virtual void setLocationCaching(bool enabled) = 0;
};

} // namespace render
