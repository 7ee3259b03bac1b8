// Microseconds per drawTriangles called from script code (through the
// bindings) on a Context3D whose core is the GL back end's context on
// Mesa's software rasteriser: two triangles into a 32 x 32 off-screen back
// buffer, nothing changed between draws. Anchor: the back end's draw alone,
// the same index buffer drawn on the same context beneath the script object.

#include "platform/eagl/EaglContext.h"
#include "platform/eagl/GlFunctions.h"
#include "render/3d/core/Context3DProfiles.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/script/Buffer3DObjects.h"
#include "render/3d/script/Context3DObject.h"
#include "tests/render/3d/gl/TestStage3DHost.h"
#include "tests/render/3d/script/Context3DWorld.h"
#include "tests/render/gpu/support/SurfacelessGl.h"
#include "tools/tshl/TshlAssembler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// Runs 'loop' with a script Context3D ready to draw its quad.
template <class Loop>
void withDrawingContext(benchmark::State& state, Loop loop)
{
    std::string error;
    std::unique_ptr<eagl::EaglContext> gl = render::testing::makeCurrentSoftwareContext(error);
    if (!gl) {
        state.SkipWithError(error.c_str());
        return;
    }
    render::test::TestStage3DHost host;
    DisplayWorld::run([&](DisplayWorld& w) {
        Context3DObject* object = Context3DObject::create(*w.top);
        const Atom context = w.keep(object->atom());
        auto made = std::make_unique<render::GLRenderContext3D>(host, -1);
        render::GLRenderContext3D* core = made.get();
        if (!core->initialize()) {
            state.SkipWithError("no GL context");
            return;
        }
        core->setProfile(*render::contextProfileCode("standard"));
        object->attach(nullptr, nullptr, std::move(made), Context3DRig::kAllFlags);
        const std::string raised = w.raised([&] {
            w.call(context, "configureBackBuffer", { w.num(32), w.num(32), w.num(0), qorex::kTrueAtom });
            const Atom program = w.call(context, "createProgram", {});
            w.call(program, "upload", { byteArray(w, tshltool::assembleTshl("vertex 1\nmov vo, va0\n").bytes),
                                        byteArray(w, tshltool::assembleTshl("fragment 1\nmov oc, fc0\n").bytes) });
            const Atom vertices = w.call(context, "createVertexBuffer", { w.num(4), w.num(4) });
            w.call(vertices, "uploadFromVector",
                   { numberVector(w, { -1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1 }), w.num(0), w.num(4) });
            const Atom indices = w.call(context, "createIndexBuffer", { w.num(6) });
            w.call(indices, "uploadFromVector", { uintVector(w, { 0, 1, 2, 2, 1, 3 }), w.num(0), w.num(6) });
            w.call(context, "setProgram", { program });
            w.call(context, "setVertexBufferAt", { w.num(0), vertices, w.num(0), w.str("float4") });
            w.call(context, "setProgramConstantsFromVector", { w.str("fragment"), w.num(0), numberVector(w, { 1, 0.5, 0, 1 }) });
            w.call(context, "clear", {});
            // A refused draw raises, ending the run with an error.
            w.set(context, "enableErrorChecking", qorex::kTrueAtom);
            loop(w, context, indices, *core);
        });
        if (!raised.empty())
            state.SkipWithError(("the script raised " + raised).c_str());
        eagl::gl().glFinish();
        w.call(context, "dispose", { qorex::kFalseAtom });
    }, 32, true);
}

void BM_ScriptDrawTriangles(benchmark::State& state)
{
    withDrawingContext(state, [&](DisplayWorld& w, Atom context, Atom indices, render::GLRenderContext3D& core) {
        // Through the bindings without the world's keeping (its table is
        // small; a draw answers nothing to keep).
        Atom argv[] = { context, indices, w.num(0), w.num(2) };
        const auto name = w.name("drawTriangles");
        auto* receiver = qorex::atomPointer<qorex::OxmObject>(context);
        for (auto _ : state) {
            core.resetDrawCalls();
            qorex::callPropertyByBinding(receiver, name, 3, argv);
        }
    });
}
BENCHMARK(BM_ScriptDrawTriangles)->Unit(benchmark::kMicrosecond);

void BM_AnchorBackEndDraw(benchmark::State& state)
{
    withDrawingContext(state, [&](DisplayWorld&, Atom, Atom indices, render::GLRenderContext3D& core) {
        render::IndexBufferCore3D* buffer =
            static_cast<IndexBuffer3DObject*>(qorex::atomPointer<qorex::OxmObject>(indices))->buffer();
        for (auto _ : state) {
            core.resetDrawCalls();
            if (!core.drawTriangles(buffer, 2, 0, false, 0, false))
                state.SkipWithError("the draw was refused");
        }
    });
}
BENCHMARK(BM_AnchorBackEndDraw)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace coreplayer::test
