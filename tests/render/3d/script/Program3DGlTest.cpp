// Program3D through script code on the GL back end's context on Mesa's
// software rasteriser: a pair over the native limits of "baseline" raises
// that profile's error to script and uploads under "baselineExtended"; a
// failed second upload leaves the program without a linked program, so the
// context's next draw gives 3600. Script code has no draw of its own, so
// the draw is made on the context beneath the script object.

#include "platform/eagl/EaglContext.h"
#include "render/3d/core/Context3DProfiles.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/script/Context3DObject.h"
#include "render/3d/script/Program3DObject.h"
#include "tests/render/3d/gl/Quad3D.h"
#include "tests/render/3d/gl/TestStage3DHost.h"
#include "tests/render/3d/script/Context3DWorld.h"
#include "tests/render/3d/support/KeptResources3D.h"
#include "tests/render/3d/support/NativeLimitPrograms.h"
#include "tests/render/3d/support/RaisingEnvironment.h"
#include "tests/render/3d/tshl/TshlProgramFixtures.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace coreplayer::test {
namespace {

using qorex::Atom;

using render::test::kSmallFragmentProgram;
using render::test::kSmallVertexProgram;
using render::test::sixtySinesFragmentProgram;

// A Context3D whose core is the GL back end's context under 'profile'.
struct GlProgramRig {
    // Builds from the script object down to the core, then goes back up through script: the
    // context must be attached before createProgram can be called on it.
    GlProgramRig(DisplayWorld& world, render::test::TestStage3DHost& host, const char* profile) : w(world)
    {
        object = Context3DObject::create(*w.top);
        context = w.keep(object->atom());
        // Owned here until attach takes it over. The raw pointer in core stays behind for calls
        // made straight on the context, and is good only while the script object keeps that
        // context.
        auto made = std::make_unique<render::GLRenderContext3D>(host, -1);
        core = made.get();
        render::FloatTriple unit;
        unit.set(1, 1);
        // A constructor has no result to return, so success is left in ready, which tests assert
        // before using the rig. The back buffer is not configured if initialize fails.
        ready = core->initialize() && core->configureBackBuffer(32, 32, 0, true, unit);
        // The optional is read without a test, so the name must be one that contextProfileCode
        // knows. The profile is in place before any upload, whose native limits depend on it.
        core->setProfile(*render::contextProfileCode(profile));
        object->attach(nullptr, nullptr, std::move(made), Context3DRig::kAllFlags);
        program = w.call(context, "createProgram", {});
    }
    Atom bytes(const std::string& text) { return byteArray(w, render::test::assembled(text)); }
    // Uploads the fragment program with a fixed small vertex program, so an error about limits
    // comes from the fragment side. Gives the error's message, or "" when nothing was raised.
    std::string upload(const std::string& fragment)
    {
        return w.raisedMessage([&] { w.call(program, "upload", { bytes(kSmallVertexProgram), bytes(fragment) }); });
    }
    render::ProgramCore3D* programCore() const
    {
        // An unchecked cast: program must still be the atom that createProgram returned.
        return static_cast<Program3DObject*>(qorex::atomPointer<qorex::OxmObject>(program))->program();
    }

    DisplayWorld& w;
    Context3DObject* object = nullptr;
    render::GLRenderContext3D* core = nullptr;
    Atom context = qorex::kNullObjectAtom;
    Atom program = qorex::kNullObjectAtom;
    bool ready = false;
};

class Program3DGl : public ::testing::Test {
protected:
    // The GL context has to be current before a rig initializes its core. If the assertion fails
    // here, gtest does not run the test's body.
    void SetUp() override
    {
        std::string error;
        gl = render::testing::makeCurrentSoftwareContext(error);
        ASSERT_TRUE(gl) << error;
    }
    // Declared before host, so it is destroyed after it.
    std::unique_ptr<eagl::EaglContext> gl;
    render::test::TestStage3DHost host;
};

TEST_F(Program3DGl, APairOverTheBaselineLimitsRaisesUnderBaselineAndUploadsExtended)
{
    // Both rows upload the same program; the profile alone decides. Its 2401 native instructions
    // are over the 2048 of "baseline", while "baselineExtended" takes them.
    const struct {
        const char* profile;
        const char* raised;  // "" for an upload
    } cases[] = {
        { "baseline", "Error #3715: Too many instructions used in native shader. Detected 2401 but can only support 2048 for fragment program." },
        { "baselineExtended", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        DisplayWorld::run([&](DisplayWorld& w) {
            GlProgramRig rig(w, host, c.profile);
            ASSERT_TRUE(rig.ready);
            EXPECT_EQ(rig.upload(sixtySinesFragmentProgram()), c.raised);
            // The expected validity follows from the same column: an empty message means a valid
            // program, any other an invalid one.
            EXPECT_EQ(rig.programCore()->isValid(), std::string(c.raised).empty());
            // World and rig are new for each profile, but host and GL context are shared by both
            // turns.
            w.call(rig.context, "dispose", { qorex::kFalseAtom });
        }, 32, true);
    }
}

TEST_F(Program3DGl, AFailedSecondUploadLeavesADrawGiving3600)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        GlProgramRig rig(w, host, "baseline");
        ASSERT_TRUE(rig.ready);
        render::test::KeptResources3D kept;
        render::test::Quad3D quad;
        ASSERT_TRUE(quad.make(*rig.core, kept));
        ASSERT_EQ(rig.upload(kSmallFragmentProgram), "");
        // Kept across the second upload, so that isValid below is asked of the very object the
        // context was given.
        render::ProgramCore3D* program = rig.programCore();
        // The sampler declarations come from the program's usage, so this follows a successful
        // upload.
        ASSERT_TRUE(rig.core->setProgram(program, program->usage().samplers));
        // The mask 7 is 1 | 2 | 4, that is colour, depth and stencil together.
        ASSERT_TRUE(rig.core->clear(0, 0, 0, 1, 0, 1, 7, false));
        // This draw is the control: quad, buffers and state are shown to be good, so the refusal
        // of the same call below can be put down to the failed upload.
        ASSERT_TRUE(rig.core->drawTriangles(quad.indices, 2, 0, false, 0, false)) << "the first upload draws";

        // Only the error number is looked for, as the full wording is held by the test above.
        EXPECT_NE(rig.upload(sixtySinesFragmentProgram()).find("Error #3715"), std::string::npos);
        EXPECT_FALSE(program->isValid());
        render::test::RaisingEnvironment environment;
        EXPECT_FALSE(rig.core->drawTriangles(quad.indices, 2, 0, false, 0, false));
        // drawTriangles reports just false. Validating the same state with an environment that
        // raises brings out the number behind it.
        EXPECT_EQ(render::test::raisedText([&] { rig.core->validateDrawState(*rig.core->state(), &environment); }), "3600");
        w.call(rig.context, "dispose", { qorex::kFalseAtom });
    }, 32, true);
}

} // namespace
} // namespace coreplayer::test
