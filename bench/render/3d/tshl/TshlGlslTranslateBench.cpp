// µs to translate a 200-token (version 1, the baseline maximum) and a
// 1024-token (version 2, the standard maximum) vertex program into GLSL,
// beside the anchor: glCompileShader of that source plus glLinkProgram with
// a one-line fragment shader on llvmpipe, which every upload pays after
// the translation. Run with the tests' Mesa variables (they are set here
// when missing); Mesa's disk shader cache is switched off so that the
// anchor compiles each time.

#include "platform/eagl/EaglContext.h"
#include "platform/eagl/GlFunctions.h"
#include "render/3d/tshl/TshlGlslTranslator.h"
#include "render/3d/tshl/TshlValidator.h"
#include "tests/render/gpu/support/SurfacelessGl.h"
#include "tools/tshl/TshlAssembler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using eagl::gl;

// A vertex program of 'tokens' tokens: additions over the temporaries and
// constants, some through a swizzle, then the position.
const std::vector<uint8_t>& program(int tokens)
{
    static std::map<int, std::vector<uint8_t>> made;
    std::vector<uint8_t>& bytes = made[tokens];
    if (bytes.empty()) {
        const int temporaries = tokens <= 200 ? 7 : 25;
        std::string text = tokens <= 200 ? "vertex 1\nmov vt0, va0\n" : "vertex 2\nmov vt0, va0\n";
        for (int i = 0; i < tokens - 2; ++i) {
            const std::string t = std::to_string(1 + i % temporaries);
            text += (i % 3 == 0 ? "mul vt" : "add vt") + t + ", vt0" + (i % 2 ? ".yzxw" : "") + ", vc"
                + std::to_string(i % 128) + "\n";
        }
        text += "mov vo, vt0\n";
        tshltool::AssembleResult result = tshltool::assembleTshl(text);
        render::TshlErrorRecord record;
        record.init(nullptr, false);
        if (!result.ok() || render::TshlValidator::validate(result.bytes, false, 3, record, render::kTshlVertexKind) != 1)
            std::abort();
        bytes = std::move(result.bytes);
    }
    return bytes;
}

std::string translated(const std::vector<uint8_t>& bytes, render::TshlProgramInfo& summary)
{
    render::TshlProgramInfo::build(bytes, summary);
    render::TshlGlslTranslator translator;
    render::GlslTarget target;
    target.level = 3;
    if (!translator.translate(0, bytes, summary, target))
        std::abort();
    return translator.source(0);
}

void BM_Translate(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = program(int(state.range(0)));
    render::TshlProgramInfo summary;
    size_t length = 0;
    for (auto _ : state) {
        length = translated(bytes, summary).size();
        benchmark::DoNotOptimize(length);
    }
    state.counters["tokens"] = double(summary.tokenCount);
    state.counters["glsl_bytes"] = double(length);
}
BENCHMARK(BM_Translate)->Arg(200)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The anchor: the driver's compile and link of the same source.
void BM_CompileAndLinkOnLlvmpipe(benchmark::State& state)
{
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    render::testing::useMesaSoftwareRasterizer();
    std::string error;
    std::unique_ptr<eagl::EaglContext> context = eagl::EaglContext::create(error);
    if (!context || !context->makeCurrent()) {
        state.SkipWithError(("no GL ES context: " + error).c_str());
        return;
    }
    render::TshlProgramInfo summary;
    const std::string source = translated(program(int(state.range(0))), summary);
    const GLuint fragment = gl().glCreateShader(GL_FRAGMENT_SHADER);
    // The fragment stage in the vertex stage's GLSL version.
    const char* fragmentText = source.rfind("#version 300 es", 0) == 0
        ? "#version 300 es\nout mediump vec4 colour;\nvoid main() { colour = vec4(1.0); }\n"
        : "void main() { gl_FragColor = vec4(1.0); }\n";
    gl().glShaderSource(fragment, 1, &fragmentText, nullptr);
    gl().glCompileShader(fragment);
    for (auto _ : state) {
        const GLuint vertex = gl().glCreateShader(GL_VERTEX_SHADER);
        const char* text = source.c_str();
        gl().glShaderSource(vertex, 1, &text, nullptr);
        gl().glCompileShader(vertex);
        const GLuint program = gl().glCreateProgram();
        gl().glAttachShader(program, vertex);
        gl().glAttachShader(program, fragment);
        gl().glLinkProgram(program);
        GLint status = GL_FALSE;
        gl().glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (status != GL_TRUE) {
            state.SkipWithError("the translated source does not link");
            break;
        }
        gl().glDeleteProgram(program);
        gl().glDeleteShader(vertex);
    }
    gl().glDeleteShader(fragment);
    state.counters["tokens"] = double(summary.tokenCount);
    state.SetLabel(render::testing::glDriverLine());
}
BENCHMARK(BM_CompileAndLinkOnLlvmpipe)->Arg(200)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
