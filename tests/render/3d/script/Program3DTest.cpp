// Program3D through script code: the order of upload's checks, dispose and
// its record, a program whose context went, and a re-upload of the current
// program reaching the context's sampler state.

#include "render/3d/script/Program3DObject.h"
#include "tests/render/3d/script/Context3DWorld.h"
#include "tests/render/3d/tshl/TshlProgramFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// Passes attribute 0 on as the position and attribute 1 as v1, which the fragment program reads as
// its texture coordinates.
const char* const kVertex = "vertex 1\nmov vo, va0\nmov v1, va1\n";
// Puts the flags between the angle brackets of the tex line: "2d,linear,mipnone" gives "tex ft0,
// v1, fs0 <2d,linear,mipnone>". Tests vary the sampler declaration alone this way.
std::string fragmentSampling(const char* flags)
{
    return std::string("fragment 1\ntex ft0, v1, fs0 <") + flags + ">\nmov oc, ft0\n";
}

struct ProgramRig {
    // The records pointer is passed on to the rig, so an object given here must outlive it; null
    // is the default.
    explicit ProgramRig(DisplayWorld& w, Context3DRecords* records = nullptr)
        : rig(w, 4, checkingSettings(), Context3DRig::kAllFlags, records)
    {
        program = rig.create("createProgram", {});
        native = static_cast<Program3DObject*>(qorex::atomPointer<qorex::OxmObject>(program));
    }
    // Gives the short form of an error, class and number, such as "ArgumentError #3615", or "" for
    // none. Where the message text matters, tests call raisedMessage instead.
    std::string upload(Atom vertex, Atom fragment)
    {
        return rig.w.raised([&] { rig.w.call(program, "upload", { vertex, fragment }); });
    }
    Atom bytes(const std::string& text, bool littleEndian = true)
    {
        return rig.byteArray(render::test::assembled(text), littleEndian);
    }
    Context3DRig rig;
    Atom program;
    Program3DObject* native;
};

// Several uploads below are wrong in two ways at once; the error that comes out tells which check
// runs first. A change to the order of the checks shows up here even if each check still works.
TEST(Program3D, UploadChecksInTheirOrder)
{
    DisplayWorld::run(
        [](DisplayWorld& w) {
            ProgramRig p(w);
            // Empty but not null, so it gets past the null checks and is stopped by the length
            // check.
            const Atom empty = p.rig.byteArray({});
            const Atom vertex = p.bytes(kVertex);
            const Atom fragment = p.bytes(fragmentSampling("2d,linear,mipnone"));
            // The vertex array is empty and the fragment null. Error 2007 and not 3615 shows that
            // both arguments are tested for null before either length is looked at.
            EXPECT_EQ(w.raisedMessage([&] { w.call(p.program, "upload", { empty, qorex::kNullObjectAtom }); }),
                      "Error #2007: Parameter source_fragment must be non-null.")
                << "the null checks come before the lengths";
            EXPECT_EQ(p.upload(empty, fragment), "ArgumentError #3615");
            const Atom bigVertex = p.bytes(kVertex, false);
            const Atom bigFragment = p.bytes(fragmentSampling("2d,linear,mipnone"), false);
            EXPECT_EQ(p.upload(bigVertex, bigFragment), "ArgumentError #3612");
            EXPECT_EQ(p.upload(empty, bigFragment), "ArgumentError #3615") << "the lengths before the endian test";
            // An array of its own, because it is marked shareable and the plain vertex array is
            // still needed for the good upload below.
            const Atom shared = p.bytes(kVertex);
            w.set(shared, "shareable", qorex::kTrueAtom);
            EXPECT_EQ(p.upload(shared, fragment), "ArgumentError #3735");
            // Every upload so far was refused, so this is still the id from before any program was
            // taken.
            const uint32_t idBefore = p.native->program()->id();
            EXPECT_EQ(p.upload(vertex, fragment), "");
            EXPECT_NE(p.native->program()->id(), idBefore) << "an upload renews the program's id";
            EXPECT_TRUE(p.native->program()->isValid());
            // Both arrays pass the checks on length, endianness and sharing, so the error comes
            // from the program itself: fragment code stands where vertex code is due.
            EXPECT_EQ(p.upload(fragment, fragment), "Error #3631") << "the program checks' own errors";
        },
        32, true);
}

TEST(Program3D, DisposeAndTheContextsDispose)
{
    // Lives outside the world because the rig inside holds a pointer to it.
    RecordingRecords records;
    DisplayWorld::run([&](DisplayWorld& w) {
        ProgramRig p(w, &records);
        const Atom vertex = p.bytes(kVertex);
        const Atom fragment = p.bytes(fragmentSampling("2d,linear,mipnone"));
        EXPECT_EQ(p.upload(vertex, fragment), "");
        // The sizes are worked out from the assembled programs, so a change to the sources above
        // needs no new numbers here. The id is compared as the plain word "id".
        EXPECT_EQ(records.lines.back(),
                  ".3d.as.Program3D.upload Program3D_upload programId=id vertexProgram=" + std::to_string(
                      render::test::assembled(kVertex).size()) + " bytes fragmentProgram="
                      + std::to_string(render::test::assembled(fragmentSampling("2d,linear,mipnone")).size()) + " bytes");
        EXPECT_EQ(p.rig.core->usedCount(render::ResourceKind::kProgram), 1u);
        // Emptied so that the comparison below sees the records of the two disposes and nothing
        // else; an extra line would fail it.
        records.lines.clear();
        w.call(p.program, "dispose", {});
        w.call(p.program, "dispose", {});
        EXPECT_EQ(records.lines,
                  std::vector<std::string>({ ".3d.as.VertexBuffer.dispose Program3D_dispose programId=id disposedByGC=false" }))
            << "two disposes, one record";
        EXPECT_EQ(p.rig.core->usedCount(render::ResourceKind::kProgram), 0u);
        EXPECT_EQ(p.upload(vertex, fragment), "") << "silent after dispose";

        // Now the context goes first and the program is left undisposed, the other way round from
        // the case above.
        ProgramRig other(w);
        w.call(other.rig.context, "dispose", { qorex::kFalseAtom });
        // The null fragment would give 2007 by itself; 3694 shows that the lost context is noticed
        // earlier.
        EXPECT_EQ(other.upload(vertex, qorex::kNullObjectAtom), "Error #3694") << "before the null checks";
        EXPECT_EQ(w.raised([&] { w.call(other.program, "dispose", {}); }), "");
        // The script object outlives its core here, so code that calls program() must expect null
        // once the context has been disposed.
        EXPECT_EQ(other.native->program(), nullptr);
        EXPECT_EQ(w.raised([&] { w.make("zolvo.display3D.Program3D"); }), "ArgumentError #2012");
    });
}

TEST(Program3D, AReuploadOfTheCurrentProgramReachesTheSamplerState)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ProgramRig p(w);
        ASSERT_EQ(p.upload(p.bytes(kVertex), p.bytes(fragmentSampling("2d,linear,mipnone"))), "");
        render::ProgramCore3D* core = p.native->program();
        // Makes the program current with the samplers of its first declaration; the upload further
        // down is not followed by another call.
        ASSERT_TRUE(p.rig.core->setProgram(core, core->usage().samplers));
        // A reference into the context's state, not a copy, so the checks after the second upload
        // read what that upload changed.
        const render::SamplerToken& token = p.rig.core->currentState().samplers[0];
        EXPECT_EQ(token.registerType, render::SamplerToken::kSamplerRegister);
        // In these fields linear reads as 1 and nearest as 0, 2d as 0 and cube as 1.
        EXPECT_EQ(token.filter(), 1u);
        EXPECT_EQ(token.dimension(), 0u);
        // Filter and dimension both differ from the first declaration, so a token left as it was
        // would fail both checks below.
        ASSERT_EQ(p.upload(p.bytes(kVertex), p.bytes(fragmentSampling("cube,nearest,mipnone"))), "");
        EXPECT_EQ(token.filter(), 0u) << "the new declaration without a new setProgram";
        EXPECT_EQ(token.dimension(), 1u);
        // 0xF has four bits set, one for each component: the programs' mov lines carry no write
        // mask, so the whole of oc is written and the whole of va1 is read.
        EXPECT_EQ(core->usage().outputMasks[0], 0xF);
        EXPECT_EQ(core->usage().attributeMasks[1], 0xF);
    });
}

} // namespace
} // namespace coreplayer::test
