// The render-state setters, the frame methods and the buffer uploads of the
// 3D classes as script code calls them, on the recording core: the strings
// each accepts, the order of their checks, what reaches the core's state
// record and the records they write.

#include "render/3d/core/BufferCores3D.h"
#include "render/3d/script/Buffer3DObjects.h"
#include "tests/render/3d/script/Context3DWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using qorex::kFalseAtom;
using qorex::kNullObjectAtom;
using qorex::kTrueAtom;
using Range = render::PendingUploads::Range;

// Drives the 3D context and its buffers through script calls and checks three results: the text of
// what a call raises, the core's state after it, and the record lines it wrote. Each test opens a
// display world and builds a FrameRig in it, a context on a recording core with one vertex and one
// index buffer. Tables pair a call with the expected text, where "" means that it returned. The
// rows of the setter table share one rig and build on each other, while the draw and upload tables
// make a new world per row. Record lines go to one store shared by all worlds, which a rig empties
// once it is set up.
Atom uints(DisplayWorld& w, std::initializer_list<uint32_t> values) { return uintVector(w, values); }

// 'count' numbers from 'first' up.
Atom numbers(DisplayWorld& w, size_t count, double first = 0)
{
    // The values are consecutive, so a test can tell from a number where it stood in the vector:
    // numbers(w, 10, 1) gives 1 to 10.
    std::vector<double> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = first + double(i);
    return numberVector(w, values);
}

// The downcast is a plain static_cast, so 'buffer' has to be an atom made by createVertexBuffer;
// an index buffer's atom would be read as the wrong type without any error.
render::VertexBufferCore3D* vertexCore(Atom buffer)
{
    return static_cast<VertexBuffer3DObject*>(qorex::atomPointer<qorex::OxmObject>(buffer))->buffer();
}

// Where the records go: it outlives every world, since the collector
// finalises the buffers (writing their records) as a world ends.
RecordingRecords& keptRecords()
{
    // One instance serves the whole test program, so lines written as one world ends are still
    // here when the next test starts.
    static RecordingRecords records;
    return records;
}

// A context of 'profile' with a 32 x 32 back buffer, a two-dword vertex
// buffer of 8 vertices and an index buffer of 6 indices.
struct FrameRig {
    // Builds everything through the script methods, so the context and the buffers are in the
    // state script code would have them in. Profile 4 is the default; the draw table passes 2 and
    // 5 as well to reach the profile check of instanced draws.
    FrameRig(DisplayWorld& world, int32_t profile = 4)
        : records(keptRecords()), rig(world, profile, checkingSettings(), Context3DRig::kAllFlags, &records)
    {
        DisplayWorld& w = rig.w;
        w.call(rig.context, "configureBackBuffer", { w.num(32), w.num(32), w.num(0), kTrueAtom });
        vertices = rig.create("createVertexBuffer", { w.num(8), w.num(2) });
        indices = rig.create("createIndexBuffer", { w.num(6) });
        // Drops the lines of the setup above and those left by earlier worlds. Without this the
        // exact comparison of the record list and the use of its front line would depend on which
        // tests ran before.
        records.lines.clear();
    }
    std::string raised(const char* method, std::initializer_list<Atom> args) { return rig.raised(method, args); }
    // Returns a reference to the core's current state, not a snapshot, so it is to be read after
    // the call under test.
    const render::Context3DState& state() const { return rig.core->currentState(); }
    // Goes through the script property, which still takes effect on a disposed context. A new rig
    // starts with the checks off.
    void setErrorChecking(bool on) { rig.w.set(rig.context, "enableErrorChecking", on ? kTrueAtom : kFalseAtom); }

    // Has to stay declared before 'rig': members are initialised in the order of their
    // declaration, and the initialiser of 'rig' takes the address of the object this reference
    // names.
    RecordingRecords& records;
    Context3DRig rig;
    Atom vertices = kNullObjectAtom;
    Atom indices = kNullObjectAtom;
};

// Runs the rows from top to bottom on one rig, so a row may rest on the state an earlier one left.
// The third row clears the stream that the first one set, and the bad blend factor and the bad mip
// filter are checked against the values of the row before them. Moving or removing a row can break
// a later one.
TEST(Context3DSetters, ArgumentsInTheirOrderAndWhatTheCoreGets)
{
    DisplayWorld::run([](DisplayWorld& w) {
        FrameRig f(w);
        // Copied to a local so that the lambdas of the table can capture it under a short name.
        const Atom live = f.vertices;
        const struct {
            const char* what;
            // A function instead of a ready result: the arguments are created and the call made
            // when the loop reaches the row, not while the table is being built.
            std::function<std::string()> call;
            const char* raised;
            // Tests the core's state after the call, also after one that raised, to show that a
            // refused call left the old values. A row with nullptr has no state to check.
            std::function<bool(const render::Context3DState&)> holds;
        } rows[] = {
            { "rgba on a live buffer", [&] { return f.raised("setVertexBufferAt", { w.num(1), live, w.num(0), w.str("rgba") }); }, "",
              [](const render::Context3DState& s) { return s.streams[1].format == 65 && s.streams[1].buffer; } },
            { "bytes4 gives the same code", [&] { return f.raised("setVertexBufferAt", { w.num(2), live, w.num(1), w.str("bytes4") }); }, "",
              [](const render::Context3DState& s) { return s.streams[2].format == 65; } },
            { "a null buffer with a bad format clears the stream",
              [&] { return f.raised("setVertexBufferAt", { w.num(1), kNullObjectAtom, w.num(3), w.str("disabled") }); }, "",
              [](const render::Context3DState& s) { return !s.streams[1].buffer; } },
            { "disabled on a live buffer", [&] { return f.raised("setVertexBufferAt", { w.num(0), live, w.num(0), w.str("disabled") }); },
              "ArgumentError #2008", [](const render::Context3DState& s) { return !s.streams[0].buffer; } },
            { "10 numbers give 2 registers",
              [&] { return f.raised("setProgramConstantsFromVector", { w.str("vertex"), w.num(3), numbers(w, 10, 1), w.num(-1) }); }, "",
              [](const render::Context3DState& s) {
                  // With numRegisters -1 the count comes from the vector: 10 / 4 gives 2 whole
                  // registers. Registers 3 and 4 take 1 to 8, the numbers 9 and 10 are dropped,
                  // and register 5 keeps its 0.
                  return s.vertexConstants[3][0] == 1 && s.vertexConstants[4][3] == 8 && s.vertexConstants[5][0] == 0;
              } },
            { "numRegisters 3 from 10 numbers",
              [&] { return f.raised("setProgramConstantsFromVector", { w.str("fragment"), w.num(0), numbers(w, 10, 1), w.num(3) }); },
              "RangeError #3669", [](const render::Context3DState& s) { return s.fragmentConstants[0][0] == 0; } },
            { "numRegisters 3 comes before the program type",
              [&] { return f.raised("setProgramConstantsFromVector", { w.str("geometry"), w.num(0), numbers(w, 10), w.num(3) }); },
              "RangeError #3669", nullptr },
            { "a null vector", [&] { return f.raised("setProgramConstantsFromVector", { w.str("vertex"), w.num(0), kNullObjectAtom }); },
              "TypeError #2007", nullptr },
            { "a bad type with a short array gives the type's error",
              [&] { return f.raised("setProgramConstantsFromByteArray", { w.str("geometry"), w.num(0), w.num(4), f.rig.byteArray({ 1, 2 }), w.num(0) }); },
              "ArgumentError #2008", nullptr },
            { "a short array", [&] { return f.raised("setProgramConstantsFromByteArray", { w.str("vertex"), w.num(0), w.num(1), f.rig.byteArray(std::vector<uint8_t>(15)), w.num(0) }); },
              "RangeError #3669", nullptr },
            { "an offset at the end", [&] { return f.raised("setProgramConstantsFromByteArray", { w.str("vertex"), w.num(0), w.num(0), f.rig.byteArray(std::vector<uint8_t>(16)), w.num(16) }); },
              "RangeError #3669", nullptr },
            { "big-endian bytes read as little-endian floats",
              [&] { return f.raised("setProgramConstantsFromByteArray", { w.str("fragment"), w.num(7), w.num(1),
                                                                          f.rig.byteArray({ 9, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0 }, false), w.num(1) }); },
              "", [](const render::Context3DState& s) { return s.fragmentConstants[7][0] == 1.0f && s.fragmentConstants[7][1] == 2.0f; } },
            { "a shareable array is read like any other",
              [&] {
                  // The first four bytes are 0x40400000 in little-endian order, which is the float
                  // 3.0.
                  const Atom shared = f.rig.byteArray({ 0, 0, 0x40, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
                  // Set after the bytes are in place and before the upload, so the upload meets an
                  // array that is already shareable.
                  w.set(shared, "shareable", kTrueAtom);
                  return f.raised("setProgramConstantsFromByteArray", { w.str("vertex"), w.num(9), w.num(1), shared, w.num(0) });
              },
              "", [](const render::Context3DState& s) { return s.vertexConstants[9][0] == 3.0f; } },
            { "blend factors", [&] { return f.raised("setBlendFactors", { w.str("sourceAlpha"), w.str("oneMinusSourceAlpha") }); }, "",
              [](const render::Context3DState& s) { return s.blendSource == 3 && s.blendDestination == 4; } },
            { "a bad destination factor", [&] { return f.raised("setBlendFactors", { w.str("one"), w.str("One") }); }, "ArgumentError #2008",
              [](const render::Context3DState& s) { return s.blendSource == 3; } },
            { "depth test", [&] { return f.raised("setDepthTest", { kFalseAtom, w.str("greaterEqual") }); }, "",
              [](const render::Context3DState& s) { return s.depthCompare == 5 && !(s.writeMask & 16); } },
            { "a null compare mode", [&] { return f.raised("setDepthTest", { kTrueAtom, kNullObjectAtom }); }, "TypeError #2007", nullptr },
            { "culling", [&] { return f.raised("setCulling", { w.str("back") }); }, "",
              [](const render::Context3DState& s) { return s.culling == 2; } },
            { "fill mode", [&] { return f.raised("setFillMode", { w.str("points") }); }, "ArgumentError #2008", nullptr },
            { "stencil reference 300 unchanged", [&] { return f.raised("setStencilReferenceValue", { w.num(300), w.num(15), w.num(7) }); }, "",
              [](const render::Context3DState& s) { return s.stencilReadMask == 15 && s.stencilWriteMask == 7; } },
            { "stencil actions: the first bad string raises",
              [&] { return f.raised("setStencilActions", { w.str("front"), w.str("sometimes"), w.str("jump") }); }, "ArgumentError #2008", nullptr },
            { "stencil actions", [&] { return f.raised("setStencilActions", { w.str("front"), w.str("equal"), w.str("set"), w.str("invert"), w.str("zero") }); }, "",
              [](const render::Context3DState& s) {
                  // The strings after the face land in the order compare mode, both pass, depth
                  // fail, depth pass with stencil fail. Compare modes and actions have codes of
                  // their own: 4 is "equal" in the first field and "invert" in the third.
                  return s.frontStencil.compare == 4 && s.frontStencil.bothPassAction == 7 && s.frontStencil.depthFailAction == 4
                      && s.frontStencil.depthPassStencilFailAction == 1;
              } },
            { "scissor", [&] { return f.raised("setScissorRectangle", { w.make("zolvo.geom.Rectangle", { w.num(2.5), w.num(3), w.num(10), w.num(-4) }) }); }, "",
              [](const render::Context3DState& s) { return s.scissorX == 2 && s.scissorY == 3 && s.scissorWidth == 10 && s.scissorHeight == 0; } },
            { "a null scissor turns it off", [&] { return f.raised("setScissorRectangle", { kNullObjectAtom }); }, "",
              [](const render::Context3DState& s) { return s.scissorWidth == 0 && s.scissorHeight == 0; } },
            { "a scissor edge outside the int range",
              [&] { return f.raised("setScissorRectangle", { w.make("zolvo.geom.Rectangle", { w.num(3e9), w.num(0), w.num(1), w.num(1) }) }); },
              "ArgumentError #1508", nullptr },
            { "sampler state", [&] { return f.raised("setSamplerStateAt", { w.num(3), w.str("repeat"), w.str("linear"), w.str("miplinear") }); }, "",
              [](const render::Context3DState& s) { return s.samplers[3].wrap() == 1 && s.samplers[3].filter() == 1 && s.samplers[3].mipFilter() == 2; } },
            { "a bad mip filter", [&] { return f.raised("setSamplerStateAt", { w.num(3), w.str("clamp"), w.str("nearest"), w.str("mipNone") }); },
              "ArgumentError #2008", [](const render::Context3DState& s) { return s.samplers[3].wrap() == 1; } },
        };
        for (const auto& row : rows) {
            // Makes the call, so it has to come before the state is looked at below.
            EXPECT_EQ(row.call(), row.raised) << row.what;
            // Calling an empty std::function throws, so rows without a state check are skipped
            // here.
            if (row.holds) {
                EXPECT_TRUE(row.holds(f.state())) << row.what;
            }
        }
    });
}

// Compares the whole list, so a record too many fails as well as a wrong one. Five calls give
// seven lines: one each for the stencil, constants and vertex buffer calls, none for the fill mode
// and four for the back buffer.
TEST(Context3DSetters, TheirRecords)
{
    DisplayWorld::run([](DisplayWorld& w) {
        FrameRig f(w);
        // The reference is recorded as given, not cut to eight bits, and the two masks left out
        // are recorded as 255.
        EXPECT_EQ(f.raised("setStencilReferenceValue", { w.num(300) }), "");
        // Ten numbers fill 2 whole registers, so the record holds 2 * 4 doubles of 8 bytes, 64
        // bytes in all, and not the 80 bytes of the vector.
        EXPECT_EQ(f.raised("setProgramConstantsFromVector", { w.str("vertex"), w.num(0), numbers(w, 10) }), "");
        // For a null buffer the offset 5 is not recorded: the line shows 0 for the id, the offset
        // and the format.
        EXPECT_EQ(f.raised("setVertexBufferAt", { w.num(0), kNullObjectAtom, w.num(5) }), "");
        // Accepted, but it adds no line to the expected list.
        EXPECT_EQ(f.raised("setFillMode", { w.str("wireframe") }), "");
        // Has no record of its own. It is written as four setRenderToTexture records with texture
        // id 0, one for each colour output from 0 to 3.
        EXPECT_EQ(f.raised("setRenderToBackBuffer", {}), "");
        // The part the four lines share; the output index is appended to it below.
        const std::string target = ".3d.as.Context3D.setRenderToTexture Context3D_setRenderToTexture textureId=0 "
                                   "enableDepthAndStencil=false surfaceSelector=0 antiAlias=0 coloroutputindex=";
        EXPECT_EQ(f.records.lines,
                  (std::vector<std::string> {
                      ".3d.as.Context3D.setStencilReferenceValue Context3D_setStencilReferenceValue referenceValue=300 "
                      "readMask=255 writeMask=255",
                      ".3d.as.Context3D.setProgramConstantsDouble Context3D_setProgramConstantsDouble programType=0 "
                      "firstRegister=0 data=64 bytes numRegisters=2",
                      ".3d.as.Context3D.setVertexBufferAt Context3D_setVertexBufferAt index=0 vertexBufferId=0 "
                      "bufferOffset=0 format=0",
                      target + "0", target + "1", target + "2", target + "3" }));
    });
}

// After dispose the setters return as on a live context instead of raising the disposed error
// #3694 that clear, present and drawTriangles give with checks on. Bad arguments still raise,
// since strings and register ranges are looked at regardless.
TEST(Context3DSetters, NoneTestsTheDisposedFlag)
{
    DisplayWorld::run([](DisplayWorld& w) {
        FrameRig f(w);
        w.call(f.rig.context, "dispose", { kFalseAtom });
        EXPECT_EQ(f.raised("setCulling", { w.str("front") }), "");
        EXPECT_EQ(f.raised("setBlendFactors", { w.str("one"), w.str("zero") }), "");
        EXPECT_EQ(f.raised("setRenderToBackBuffer", {}), "");
        EXPECT_EQ(f.raised("setCulling", { w.str("sideways") }), "ArgumentError #2008") << "the tables still apply";
        // Eight numbers make 2 registers, so the call asks for registers 249 and 250 and is
        // refused for its range.
        EXPECT_EQ(f.raised("setProgramConstantsFromVector", { w.str("vertex"), w.num(249), numbers(w, 8) }), "RangeError #2006")
            << "the placeholder's register checks still apply";
    });
}

// Depth is limited to 0 ... 1 and stencil to 0 ... 255 before they reach the core, and a depth
// that is not a number becomes 1. Stencil is clamped, not wrapped: 1000 gives 255, where keeping
// its low eight bits would give 232.
TEST(Context3DFrames, ClearClampsDepthAndStencil)
{
    const struct {
        // The inputs are doubles, as script passes them, so that NAN and values outside the target
        // ranges can be given.
        double depth;
        double stencil;
        float clearedDepth;
        uint8_t clearedStencil;
    } rows[] = { { -5, 1000, 0, 255 }, { 7, 3, 1, 3 }, { NAN, 0, 1, 0 }, { 0.25, 255, 0.25f, 255 } };
    DisplayWorld::run([&](DisplayWorld& w) {
        FrameRig f(w);
        for (const auto& row : rows) {
            // The seventh argument is the mask. Its value 6 is the same in all rows and has to
            // arrive unchanged.
            EXPECT_EQ(f.raised("clear", { w.num(0.5), w.num(0), w.num(0), w.num(1), w.num(row.depth), w.num(row.stencil), w.num(6) }), "");
            // An exact comparison of floats works here because 0, 1 and 0.25 have exact binary
            // forms.
            EXPECT_EQ(f.state().clearDepth, row.clearedDepth) << row.depth;
            EXPECT_EQ(f.state().clearStencil, row.clearedStencil) << row.stencil;
            EXPECT_EQ(f.state().clearMask, 6);
        }
        // The front line belongs to the first row, given depth -5 and stencil 1000, so it shows
        // that the record carries the clamped values. Red prints as 0 although 0.5 was passed,
        // because RecordingRecords cuts numbers to integers.
        EXPECT_EQ(f.records.lines.front(), ".3d.as.Context3D.clear Context3D_clear red=0 green=0 blue=0 alpha=1 depth=0 "
                                           "stencil=255 mask=6");
    });
}

// Rows where two checks could fail at once fix which one wins. For drawTriangles a disposed
// context is noticed before a null buffer: with checks off the call returns quietly, with checks
// on it raises #3694. For instanced draws a negative count comes first, then the profile, and both
// the null buffer and the disposed context come after that.
TEST(Context3DFrames, DisposedContextsAndTheOrderOfTheDrawChecks)
{
    const struct {
        const char* what;
        int32_t profile;
        bool dispose;
        bool errorChecking;
        const char* method;
        // Takes the world and the rig because atoms belong to a world, and each row gets a new
        // one.
        std::function<std::vector<Atom>(DisplayWorld&, FrameRig&)> args;
        const char* raised;
    } rows[] = {
        { "disposed, checks off, null buffer", 4, true, false, "drawTriangles", [](DisplayWorld&, FrameRig&) { return std::vector<Atom> { kNullObjectAtom }; }, "" },
        { "disposed, checks on, null buffer", 4, true, true, "drawTriangles", [](DisplayWorld&, FrameRig&) { return std::vector<Atom> { kNullObjectAtom }; }, "Error #3694" },
        { "live, null buffer", 4, false, false, "drawTriangles", [](DisplayWorld&, FrameRig&) { return std::vector<Atom> { kNullObjectAtom }; }, "TypeError #2007" },
        { "disposed, checks off, clear", 4, true, false, "clear", [](DisplayWorld&, FrameRig&) { return std::vector<Atom> {}; }, "" },
        { "disposed, checks on, clear", 4, true, true, "clear", [](DisplayWorld&, FrameRig&) { return std::vector<Atom> {}; }, "Error #3694" },
        { "disposed, checks off, present", 4, true, false, "present", [](DisplayWorld&, FrameRig&) { return std::vector<Atom> {}; }, "" },
        { "disposed, checks on, present", 4, true, true, "present", [](DisplayWorld&, FrameRig&) { return std::vector<Atom> {}; }, "Error #3694" },
        { "-1 instances before the profile", 2, false, false, "drawTrianglesInstanced",
          [](DisplayWorld& w, FrameRig& f) { return std::vector<Atom> { f.indices, w.num(-1) }; }, "RangeError #2027" },
        { "instances on standard", 4, false, true, "drawTrianglesInstanced",
          [](DisplayWorld& w, FrameRig& f) { return std::vector<Atom> { f.indices, w.num(2) }; }, "Error #3787" },
        { "instances disposed, checks off", 5, true, false, "drawTrianglesInstanced",
          [](DisplayWorld& w, FrameRig& f) { return std::vector<Atom> { f.indices, w.num(2) }; }, "Error #3787" },
        { "instances disposed, checks on", 5, true, true, "drawTrianglesInstanced",
          [](DisplayWorld& w, FrameRig& f) { return std::vector<Atom> { kNullObjectAtom, w.num(2) }; }, "Error #3787" },
        { "present without a clear, checks on", 4, false, true, "present", [](DisplayWorld&, FrameRig&) { return std::vector<Atom> {}; }, "Error #3692" },
        { "present without a clear, checks off", 4, false, false, "present", [](DisplayWorld&, FrameRig&) { return std::vector<Atom> {}; }, "" },
    };
    for (const auto& row : rows) {
        // A new world per row keeps a disposed context or a changed error checking flag from
        // reaching the next row.
        DisplayWorld::run([&](DisplayWorld& w) {
            FrameRig f(w, row.profile);
            // The arguments are made while the context is still live; the disposal, where a row
            // asks for it, comes after.
            const std::vector<Atom> args = row.args(w, f);
            if (row.dispose)
                w.call(f.rig.context, "dispose", { kFalseAtom });
            f.setErrorChecking(row.errorChecking);
            EXPECT_EQ(w.raised([&] {
                // Slot 0 holds the receiver and the arguments follow it. The count passed below is
                // that of the arguments alone, so it is args.size() and not argv.size().
                std::vector<Atom> argv { f.rig.context };
                argv.insert(argv.end(), args.begin(), args.end());
                // An initializer_list cannot be made from a vector whose length is known at run
                // time, so the method is called by its binding instead of through the rig's
                // raised().
                qorex::callPropertyByBinding(f.rig.object, w.name(row.method), int32_t(args.size()), argv.data());
            }), row.raised) << row.what;
        });
    }
}

// The same draw is made twice, and the error checking flag alone decides whether its refusal by
// the core becomes a script error.
TEST(Context3DFrames, AFailedCoreCallIsExaminedByTheCoresValidation)
{
    DisplayWorld::run([](DisplayWorld& w) {
        FrameRig f(w);
        // No program is set: the core refuses the draw and, with checks on,
        // its validation names why.
        EXPECT_EQ(f.raised("drawTriangles", { f.indices }), "") << "checks off: the refusal is not examined";
        f.setErrorChecking(true);
        const std::string raised = f.raised("drawTriangles", { f.indices });
        // rfind with position 0 looks at the start of the text alone, so this is a prefix test;
        // "RangeError #..." would not pass.
        EXPECT_EQ(raised.rfind("Error #", 0), 0u) << raised;
        // The exact number is left open; what matters is that it is not #3710.
        EXPECT_NE(raised, "Error #3710") << "the core's validation found the fault";
    });
}

TEST(Context3DFrames, PresentResetsTheBudgetAndTheBudgetDropsDraws)
{
    DisplayWorld::run([](DisplayWorld& w) {
        FrameRig f(w);
        // No program is set, and a validating core refuses such a draw, as the test above shows.
        // With validation off the budget is what stops a draw here, and the last draw of the test
        // can get through.
        f.rig.core->settings().validates = false;
        // Uses up the budget on the core's own counter. Each count up to kMaxDrawCalls has to
        // succeed, so the next draw is the first one over the limit.
        for (uint32_t i = 0; i < render::RenderContext3D::kMaxDrawCalls; ++i)
            ASSERT_TRUE(f.rig.core->countDrawCall());
        // Taken after the budget is used up, as the base for the comparisons that follow.
        const int32_t draws = f.rig.core->draws();
        EXPECT_EQ(f.raised("drawTriangles", { f.indices }), "") << "checks off: dropped";
        EXPECT_EQ(f.rig.core->draws(), draws);
        f.setErrorChecking(true);
        // The same dropped draw raises once the checks are on.
        EXPECT_EQ(f.raised("drawTriangles", { f.indices }), "Error #3690");
        // Needed before present, which raises #3692 with checks on when nothing was cleared. It
        // also shows that a clear goes through on a used-up budget.
        EXPECT_EQ(f.raised("clear", {}), "");
        EXPECT_EQ(f.raised("present", {}), "");
        // Present has set the count back to 0, which lets the next draw through.
        EXPECT_EQ(f.rig.core->drawCalls(), 0u);
        EXPECT_EQ(f.raised("drawTriangles", { f.indices }), "");
        // draws() counts clears too. The two draws over the budget added nothing to it.
        EXPECT_EQ(f.rig.core->draws(), draws + 2) << "the clear and the draw";
    });
}

// The rig's buffers hold 6 indices and 8 vertices of two dwords, so 3 + 3 indices or 6 + 2
// vertices just fit and one more raises. Null data raises even on a disposed buffer; after that a
// disposed buffer makes the call return whatever the other arguments are. A disposed context
// raises #3694 before the sizes are looked at. For bytes, 2 vertices take 2 * 2 * 4 = 16, so from
// offset 1 an array of 17 is enough and one of 16 is not.
TEST(Buffer3DUploads, SizesRangesAndDisposal)
{
    const struct {
        const char* what;
        // Chooses the buffer the method is called on: the index buffer when true, the vertex
        // buffer when false.
        bool index;
        const char* method;
        std::function<std::vector<Atom>(DisplayWorld&, FrameRig&)> args;
        const char* raised;
        // The defaults let rows on live objects leave both flags out. A row that disposes the
        // context has to write false for the buffer first.
        bool disposeBuffer = false;
        bool disposeContext = false;
    } rows[] = {
        { "index: the exact end", true, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { uints(w, { 1, 2, 3 }), w.num(3), w.num(3) }; }, "" },
        { "index: one more", true, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { uints(w, { 1, 2, 3 }), w.num(4), w.num(3) }; }, "RangeError #3669" },
        { "index: count above the vector", true, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { uints(w, { 1, 2 }), w.num(0), w.num(3) }; }, "RangeError #3669" },
        { "index: a negative count", true, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { uints(w, { 1 }), w.num(0), w.num(-1) }; }, "RangeError #3669" },
        { "index: null data", true, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { kNullObjectAtom, w.num(0), w.num(1) }; }, "TypeError #2007" },
        { "index: disposed, wrong arguments", true, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { uints(w, { 1 }), w.num(90), w.num(-5) }; }, "", true },
        { "index: disposed, null data", true, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { kNullObjectAtom, w.num(0), w.num(1) }; }, "TypeError #2007", true },
        { "index: the context disposed", true, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { uints(w, { 1 }), w.num(0), w.num(1) }; }, "Error #3694", false, true },
        { "index bytes: offset at the length, count 0", true, "uploadFromByteArray",
          [](DisplayWorld& w, FrameRig& f) { return std::vector<Atom> { f.rig.byteArray({ 1, 0 }), w.num(2), w.num(0), w.num(0) }; }, "RangeError #3669" },
        { "index bytes: too few bytes", true, "uploadFromByteArray",
          [](DisplayWorld& w, FrameRig& f) { return std::vector<Atom> { f.rig.byteArray({ 1, 0, 2 }), w.num(0), w.num(0), w.num(2) }; }, "RangeError #3669" },
        { "index bytes: the context disposed before the sizes", true, "uploadFromByteArray",
          [](DisplayWorld& w, FrameRig& f) { return std::vector<Atom> { f.rig.byteArray({ 1 }), w.num(5), w.num(0), w.num(9) }; }, "Error #3694", false, true },
        { "vertex: -1 vertices", false, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { numbers(w, 16), w.num(0), w.num(-1) }; }, "RangeError #3669" },
        { "vertex: the exact end", false, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { numbers(w, 4), w.num(6), w.num(2) }; }, "" },
        { "vertex: one more", false, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { numbers(w, 4), w.num(7), w.num(2) }; }, "RangeError #3669" },
        { "vertex: too few numbers", false, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { numbers(w, 3), w.num(0), w.num(2) }; }, "RangeError #3669" },
        { "vertex: disposed, null data", false, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { kNullObjectAtom, w.num(0), w.num(1) }; }, "TypeError #2007", true },
        { "vertex: the context disposed", false, "uploadFromVector", [](DisplayWorld& w, FrameRig&) { return std::vector<Atom> { numbers(w, 2), w.num(0), w.num(1) }; }, "Error #3694", false, true },
        { "vertex bytes: the exact size", false, "uploadFromByteArray",
          [](DisplayWorld& w, FrameRig& f) { return std::vector<Atom> { f.rig.byteArray(std::vector<uint8_t>(17)), w.num(1), w.num(0), w.num(2) }; }, "" },
        { "vertex bytes: one byte short", false, "uploadFromByteArray",
          [](DisplayWorld& w, FrameRig& f) { return std::vector<Atom> { f.rig.byteArray(std::vector<uint8_t>(16)), w.num(1), w.num(0), w.num(2) }; }, "RangeError #3669" },
        { "vertex bytes: a negative offset", false, "uploadFromByteArray",
          [](DisplayWorld& w, FrameRig& f) { return std::vector<Atom> { f.rig.byteArray(std::vector<uint8_t>(16)), w.num(-1), w.num(0), w.num(1) }; }, "RangeError #3669" },
    };
    for (const auto& row : rows) {
        DisplayWorld::run([&](DisplayWorld& w) {
            FrameRig f(w);
            const Atom buffer = row.index ? f.indices : f.vertices;
            const std::vector<Atom> args = row.args(w, f);
            // Both disposals follow the making of the arguments, so the upload is the first call
            // to meet the disposed object.
            if (row.disposeBuffer)
                w.call(buffer, "dispose");
            if (row.disposeContext)
                w.call(f.rig.context, "dispose", { kFalseAtom });
            EXPECT_EQ(w.raised([&] {
                // The buffer is the receiver in slot 0, and the count below leaves it out.
                std::vector<Atom> argv { buffer };
                argv.insert(argv.end(), args.begin(), args.end());
                qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(buffer), w.name(row.method),
                                             int32_t(args.size()), argv.data());
            }), row.raised) << row.what;
            // A buffer can outlive its context in script code, so its own dispose has to return
            // without raising afterwards.
            if (row.disposeContext) {
                EXPECT_EQ(w.raised([&] { w.call(buffer, "dispose"); }), "") << row.what << ": dispose still works";
            }
        });
    }
}

// pendingUploads() holds the ranges not uploaded yet, as begin and end with the end left out. An
// upload takes its span out of them, and parts already taken out by an earlier span do no harm.
TEST(Buffer3DUploads, OverlappingSpansRemoveTheirUnion)
{
    DisplayWorld::run([](DisplayWorld& w) {
        FrameRig f(w);
        // One dword per vertex, so 20 numbers are enough for any span of this buffer.
        const Atom big = f.rig.create("createVertexBuffer", { w.num(20), w.num(1) });
        // Pairs of start and count: they cover 4 ... 9, 2 ... 6 and 12 ... 13. The first two
        // overlap and together cover 2 ... 9.
        for (const auto& span : { std::pair { 4, 6 }, std::pair { 2, 5 }, std::pair { 12, 2 } })
            EXPECT_EQ(w.raised([&] { w.call(big, "uploadFromVector", { numbers(w, 20), w.num(span.first), w.num(span.second) }); }), "");
        // What is left of 0 ... 19 after the spans: 0 and 1, 10 and 11, and 14 to 19.
        EXPECT_EQ(vertexCore(big)->pendingUploads().ranges(), (std::vector<Range> { { 0, 2 }, { 10, 12 }, { 14, 20 } }));
        // 19 + 2 is 21, one past the 20 vertices. The range is refused before anything is taken
        // out of the pending ones.
        EXPECT_EQ(w.raised([&] { w.call(big, "uploadFromVector", { numbers(w, 20), w.num(19), w.num(2) }); }), "RangeError #3669");
        EXPECT_EQ(vertexCore(big)->pendingUploads().ranges().size(), 3u) << "a refused range changes nothing";

        // Two of the values do not fit in 16 bits and are still accepted.
        EXPECT_EQ(w.raised([&] { w.call(f.indices, "uploadFromVector", { uints(w, { 65536 + 7, 0x12345, 3 }), w.num(0), w.num(3) }); }), "");
        // Three indices are recorded as 12 bytes, so the record carries them as 32-bit values.
        EXPECT_EQ(f.records.lines.back(), ".3d.as.IndexBuffer.upload32 IndexBuffer3D_upload32 indexBufferId=id source=12 bytes "
                                          "offset=0 count=3");
    });
}

} // namespace
} // namespace coreplayer::test
