// The upload of a TSHL program pair of 200 instructions (100 a stage) into
// the GL back end's 3D context on Mesa's software rasteriser, whole and step
// by step: validation and summary, the native rewrite and statistics of the
// baseline profiles, the GLSL translation of both stages, and the GL compile
// and link. Each under "baseline" and "standard", but the rewrite and
// statistics, which "standard" never runs. Anchor: the whole upload under
// "standard".

#include "platform/eagl/EaglContext.h"
#include "platform/eagl/GlFunctions.h"
#include "render/3d/core/Context3DProfiles.h"
#include "render/3d/gl/GLProgram3D.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/tshl/TshlErrorRecord.h"
#include "render/3d/tshl/TshlGlslTranslator.h"
#include "render/3d/tshl/TshlPairChecks.h"
#include "render/3d/tshl/TshlProgramInfo.h"
#include "render/3d/tshl/TshlProgramRewriter.h"
#include "tests/render/3d/gl/TestStage3DHost.h"
#include "tests/render/3d/support/KeptResources3D.h"
#include "tests/render/gpu/support/SurfacelessGl.h"
#include "tools/tshl/TshlAssembler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace render;

// A text the assembler refuses ends the whole process, so a mistake in a generated program can
// never be timed as a result.
std::vector<uint8_t> assembled(const std::string& text)
{
    tshltool::AssembleResult result = tshltool::assembleTshl(text);
    if (!result.ok())
        std::abort();
    return result.bytes;
}

// 100 instructions a stage, every one of them counted by the statistics.
std::string stageText(bool fragment)
{
    std::string text = fragment ? "fragment 1\nmov ft0, fc0\n" : "vertex 1\nmov vt0, va0\n";
    // The opening mov, 98 loop lines and the closing mov make 1 + 98 + 1 = 100 instructions. Each
    // line reads the temporary the line before it wrote, and the last mov copies it to the output,
    // so no instruction is dead.
    for (int i = 0; i < 98; ++i)
        text += fragment ? "mul ft0, ft0, fc1\n" : "add vt0, vt0, vc0\n";
    text += fragment ? "mov oc, ft0\n" : "mov vo, vt0\n";
    return text;
}

// The member order matters: gl is declared first and so destroyed last, which keeps the GL context
// alive while the other members are torn down.
struct UploadRig {
    std::unique_ptr<eagl::EaglContext> gl;
    test::TestStage3DHost host;
    std::unique_ptr<GLRenderContext3D> context;
    test::KeptResources3D kept;
    GLProgram3D* program = nullptr;
    std::vector<uint8_t> vertex = assembled(stageText(false));
    std::vector<uint8_t> fragment = assembled(stageText(true));
    // Both summaries are filled by validate() and read by rewriteAndCount() and translate(), so
    // validation has to come first; the constructor sees to that.
    TshlProgramInfo vertexInfo;
    TshlProgramInfo fragmentInfo;
    GlslTarget target;

    // The profile name must be one contextProfileCode knows, because its result is dereferenced at
    // once.
    explicit UploadRig(const char* profile)
    {
        std::string error;
        gl = testing::makeCurrentSoftwareContext(error);
        if (!gl)
            std::abort();
        context = std::make_unique<GLRenderContext3D>(host, -1);
        if (!context->initialize())
            std::abort();
        // Set ahead of the validation below, which reads the profile's tier from the context.
        context->setProfile(*contextProfileCode(profile));
        program = kept.keep(static_cast<GLProgram3D*>(context->createProgram()));
        // glGetString answers only with a current GL context, so the target is described after
        // makeCurrentSoftwareContext.
        target.vendor = reinterpret_cast<const char*>(eagl::gl().glGetString(GL_VENDOR));
        target.renderer = reinterpret_cast<const char*>(eagl::gl().glGetString(GL_RENDERER));
        target.level = host.glMajorVersion() >= 3 ? 3 : 2;
        // Running both steps once here leaves the summaries ready for benchmarks that never
        // validate, and stops a pair the profile refuses before any timing starts.
        if (!validate() || !rewriteAndCount())
            std::abort();
    }
    ~UploadRig()
    {
        // Waits for outstanding GL work, then drops the render context while the GL context
        // beneath it still exists.
        eagl::gl().glFinish();
        context.reset();
    }
    bool validate()
    {
        TshlErrorRecord errors;
        errors.init(nullptr, true);
        // The fragment stage goes before the vertex stage here, in programs and summaries alike;
        // checkPair and upload take the vertex stage first.
        return validateAndSummarise(*program, fragment, vertex, context->profileTier(), errors, fragmentInfo, vertexInfo);
    }
    // True too where the profile has no native limits (nothing is run).
    bool rewriteAndCount()
    {
        const int32_t profile = context->profile();
        if (profile != 0 && profile != 1)
            return true;
        TshlErrorRecord errors;
        errors.init(nullptr, true);
        // Only codes 0 and 1 get this far: 0 passes true as the first argument, 1 passes false.
        // Zero from checkPair means refusal.
        return TshlProgramRewriter::checkPair(profile == 0, vertex, vertexInfo, fragment, fragmentInfo, errors) != 0;
    }
    bool translate(TshlGlslTranslator& translator)
    {
        // Working on copies keeps the rig's summaries as validation left them, so each iteration
        // starts from the same input. The copying is part of the translation's time.
        TshlProgramInfo v = vertexInfo;
        TshlProgramInfo f = fragmentInfo;
        // Stage 0 is the vertex program and stage 1 the fragment program, which is not tried if
        // the first fails.
        return translator.translate(0, vertex, v, target) && translator.translate(1, fragment, f, target);
    }
};

void BM_Validation(benchmark::State& state, const char* profile)
{
    UploadRig rig(profile);
    for (auto _ : state)
        if (!rig.validate())
            state.SkipWithError("validation refused the pair");
}

void BM_RewriteAndStatistics(benchmark::State& state, const char* profile)
{
    UploadRig rig(profile);
    for (auto _ : state)
        if (!rig.rewriteAndCount())
            state.SkipWithError("the native limits refused the pair");
}

void BM_Translation(benchmark::State& state, const char* profile)
{
    UploadRig rig(profile);
    for (auto _ : state) {
        TshlGlslTranslator translator;
        if (!rig.translate(translator))
            state.SkipWithError("the translation failed");
    }
}

void BM_CompileAndLink(benchmark::State& state, const char* profile)
{
    UploadRig rig(profile);
    for (auto _ : state) {
        state.PauseTiming();
        TshlGlslTranslator translator;
        // Translated anew with the clock stopped, so link() gets a fresh pair each time and its
        // figure excludes the translation.
        if (!rig.translate(translator))
            state.SkipWithError("the translation failed");
        state.ResumeTiming();
        std::unique_ptr<GlslProgram> linked = translator.link();
        if (!linked || !linked->linked())
            state.SkipWithError("GL did not link the pair");
        state.PauseTiming();
        // Deleting the GL program is kept out of the figure too.
        linked.reset();
        state.ResumeTiming();
    }
}

void BM_WholeUpload(benchmark::State& state, const char* profile)
{
    UploadRig rig(profile);
    for (auto _ : state) {
        TshlErrorRecord errors;
        errors.init(nullptr, true);
        // Every iteration uploads into the same program object, so from the second one on an
        // upload replaces an earlier one.
        if (!rig.program->upload(rig.vertex.data(), uint32_t(rig.vertex.size()), rig.fragment.data(),
                                 uint32_t(rig.fragment.size()), nullptr, errors))
            state.SkipWithError("the upload failed");
    }
}

BENCHMARK_CAPTURE(BM_Validation, baseline, "baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Validation, standard, "standard")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RewriteAndStatistics, baseline, "baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Translation, baseline, "baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Translation, standard, "standard")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompileAndLink, baseline, "baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompileAndLink, standard, "standard")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WholeUpload, baseline, "baseline")->Unit(benchmark::kMicrosecond);
// The middle argument only names the case in the report; the string is the profile the rig is
// built with, so this runs the same code as the line above.
BENCHMARK_CAPTURE(BM_WholeUpload, anchorStandard, "standard")->Unit(benchmark::kMicrosecond);

} // namespace
