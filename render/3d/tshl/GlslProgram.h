#pragma once
// A GLSL ES program made from the source text of its two stages: the
// shader and program objects, a cache of uniform locations keyed by the
// address of the name, and, for programs translated from TSHL, the
// locations of every constant register and of "yflip" so that a draw
// uploads constants without any name lookup. GL is reached only through
// the process's dispatch table; the compile and link outcomes and the
// drivers' info logs are kept for whoever reports failures.

#include "render/3d/tshl/ShaderProgram.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace render {

// An attribute location or a sampler unit to give a name before use.
struct GlslBinding {
    static constexpr size_t kMaxName = 63;
    int32_t value = 0;
    std::string name;  // at most kMaxName characters

    GlslBinding(int32_t bound, std::string_view text)
        : value(bound)
        , name(text.substr(0, kMaxName))
    {
    }
};

// Indexes of the constant location table.
namespace GlslConstantSlots {
constexpr int kConstantArray = 0;       // "vcarrr", or -1 with per-register constants
constexpr int kHighestFragment = 1;     // highest fragment constant with a location, or -1
constexpr int kFirstFragment = 2;       // fragment constants 0 to 199
constexpr int kHighestVertex = 202;     // highest vertex constant with a location, or -1
constexpr int kFirstVertex = 203;       // vertex constants 0 to 249
constexpr int kYFlip = 453;
constexpr int kCount = 454;
} // namespace GlslConstantSlots

class GlslProgram final : public ShaderProgram {
public:
    static constexpr int kCacheEntries = 64;
    static constexpr int kFragmentConstants = 200;
    static constexpr int kVertexConstants = 250;

    GlslProgram() = default;
    ~GlslProgram() override;
    GlslProgram(const GlslProgram&) = delete;
    GlslProgram& operator=(const GlslProgram&) = delete;

    // The sources compileAndLink compiles; an empty one is no stage.
    void setSources(std::string vertex, std::string fragment);
    const std::string& vertexSource() const { return m_vertexSource; }
    const std::string& fragmentSource() const { return m_fragmentSource; }

    // Compiles each stage that has a source, fragment first; a stage that
    // fails is deleted and left out. With neither compiled: true and no
    // program. Otherwise the program is made, the attribute names bound and
    // the answer is the link status.
    bool compileAndLink(std::span<const GlslBinding> attributes);
    // Fills the constant location table from the program's uniforms.
    void resolveConstantLocations();
    // The table (null before resolveConstantLocations).
    const int32_t* constantLocations() const { return m_constantLocations.get(); }

    // The location of 'name' (-1 when none), cached by the name's address.
    int32_t uniformLocation(const char* name);
    // The location of 'name', looked up afresh and never cached: for names
    // whose text does not outlive the call.
    int32_t uncachedLocation(const char* name) const;
    int cachedCount() const { return m_cacheCount; }
    // glUniform1i at a location found through uncachedLocation.
    void setIntAt(int32_t location, int32_t value);

    bool setFloatArray(const char* name, const float* values, int32_t count) override;
    bool setFloat2Array(const char* name, const float* values, int32_t count) override;
    bool setFloat3Array(const char* name, const float* values, int32_t count) override;
    bool setFloat4Array(const char* name, const float* values, int32_t count) override;
    bool hasUniform(const char* name) override;
    bool setColour(const char* name, uint32_t colour) override;
    bool setMatrix3Array(const char* name, const float* values, int32_t count) override;
    bool setMatrix4Array(const char* name, const float* values, int32_t count) override;
    bool setFloat(const char* name, float a) override;
    bool setFloat2(const char* name, float a, float b) override;
    bool setFloat3(const char* name, float a, float b, float c) override;
    bool setInt(const char* name, int32_t value) override;
    void use() override;
    void unuse() override;
    void setLocationCaching(bool enabled) override;

    uint32_t vertexShader() const { return m_vertexShader; }
    uint32_t fragmentShader() const { return m_fragmentShader; }
    uint32_t program() const { return m_program; }
    // Compile outcomes (false for a stage without source) and the link's.
    bool vertexCompiled() const { return m_vertexCompiled; }
    bool fragmentCompiled() const { return m_fragmentCompiled; }
    bool linked() const { return m_linked; }
    const std::string& vertexLog() const { return m_vertexLog; }
    const std::string& fragmentLog() const { return m_fragmentLog; }
    const std::string& linkLog() const { return m_linkLog; }

    // The last values the draw uploaded, kept by the draw.
    std::array<float, kFragmentConstants * 4> fragmentConstants {};
    std::array<float, kVertexConstants * 4> vertexConstants {};
    float yFlip = 0;

private:
    struct CacheEntry {
        const char* name;
        int32_t location;
    };

    // Calls 'set' with the location of 'name' when it has one.
    template <class Set>
    bool withLocation(const char* name, Set set)
    {
        const int32_t location = uniformLocation(name);
        if (location < 0)
            return false;
        set(location);
        return true;
    }
    uint32_t compileShader(uint32_t kind, const std::string& source, bool& compiled, std::string& log);
    void cacheLocation(const char* name, int32_t location);

    uint32_t m_vertexShader = 0;
    uint32_t m_fragmentShader = 0;
    uint32_t m_program = 0;
    std::array<CacheEntry, kCacheEntries> m_cache {};
    int m_cacheCount = 0;
    bool m_cachingDisabled = false;
    bool m_vertexCompiled = false;
    bool m_fragmentCompiled = false;
    bool m_linked = false;
    std::string m_vertexSource;
    std::string m_fragmentSource;
    std::string m_vertexLog;
    std::string m_fragmentLog;
    std::string m_linkLog;
    std::unique_ptr<int32_t[]> m_constantLocations;
};

// The uniform name of constant register 'number': "fc7", "vc7", or with
// 'asArray' "vcarrr[7]" (or "fcarrr[7]").
std::string glslConstantName(bool fragment, bool asArray, int number);

} // namespace render
