// The zolvo.geom classes as a movie's code sees them: accessor setters, and
// subclasses (the geomtest block) whose overrides the library's methods call
// through the dispatch table.

#include "tests/player/vm/core/HeadlessCoreFixture.h"
#include "tests/player/vm/core/TestBlockLoading.h"

#include "scriptblocks/geomtest/GeomtestBlockIds.h"
#include "scriptblocks/geomtest/ids/EmptyRectangleIds.h"
#include "scriptblocks/geomtest/ids/MarkedMatrixIds.h"
#include "scriptblocks/geomtest/ids/TenPointIds.h"
#include "gc/roots/GCRoot.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/geom/script/Matrix3DNatives.h"
#include "player/geom/script/Transform3DOwner.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/exec/loading/BuiltinRuntime.h"
#include "vm/exec/loading/LibraryClassMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>
#include <initializer_list>
#include <string>

namespace coreplayer::test {
namespace {

using namespace qorex;

// Drives the geometry classes through name lookup, the way a movie's script would, and checks
// results mostly by their string form. The constructor readies a toplevel and the test block, the
// make helpers build library or test-block objects, and call, set and get reach their members by
// public name. Classes of the test block are made on first use and kept in a rooted struct. The
// tests then cover setters, overridden methods, a matrix bound to a display record, refused
// values, and vectors or points that a method fills for its caller.
class GeometryScriptTest : public ::testing::Test {
protected:
    // Argument limit of make and call, whose arrays have one more slot for the receiver. Further
    // arguments are dropped silently, so a test that needs more must raise this. ColorTransform's
    // eight arguments use it fully.
    static constexpr int32_t kMaxArgs = 8;

    // The test block as the movie's code, its compiled bodies bound.
    GeometryScriptTest()
    {
        namespace ids = scriptblocks::geomtest;
        // Set before the block is prepared, since prepareTestBlock and later each helper that
        // looks up a class need it.
        top = h.core.toplevelFor(h.movie);
        m_kept.script = prepareTestBlock(h.core, top, h.movie, {ids::descriptor, ids::kMethodCount, ids::kClassCount,
                                                                ids::nativeMethods, ids::nativeClasses});
        // Runs before testClass is first called, because that passes the script's global on to the
        // class maker.
        m_kept.script->initGlobal();
    }

    // Class 'id' of the test block, made as the script's newclass would (its
    // compiled script initializer makes none).
    ClassClosure* testClass(uint32_t id)
    {
        // Makes each class once per fixture, so repeated lookups give the same closure. The id is
        // also the index into the kept array and must be below kClassCount.
        if (m_kept.classes[id])
            return m_kept.classes[id];
        ScriptEnv* script = m_kept.script;
        // The two callbacks tie class making together: the first resolves a related class from its
        // traits, which can lead back into testClass for another id, and the second records the
        // new closure in the rooted array, where the check above finds it next time.
        return makeLibraryClass({top, script->bytecodeEnv(), script->global()->atom(), id,
                                 [this](Traits* itraits) { return classOf(itraits); },
                                 [this, id](ClassClosure* made) { m_kept.classes[id] = made; }});
    }
    ClassClosure* classOf(Traits* itraits)
    {
        // Passes testClass on as the resolver for classes of the test block, so they come from the
        // same kept array whether asked for by id or by traits.
        return classOfTraits(h.core, top, itraits, [this](uint32_t i) { return testClass(i); });
    }
    ClassClosure* geometryClass(const char* name)
    {
        return top->getClassForTypeName(h.movie.domainEnv(), h.core.strings().newStringUTF8(name));
    }

    // Public names are looked up at the highest API version.
    Multiname name(const char* text) { return Multiname(h.core.namespaces().getPublicNamespace(kMaxApiVersion), h.core.strings().internStringLatin1(text)); }
    Atom number(double v) { return h.core.doubleToAtom(v); }
    // A Vector.<Number> holding 'values'.
    Atom numbers(std::initializer_list<double> values)
    {
        auto* cls = static_cast<DoubleVectorClass*>(top->getBuiltinClass(BuiltinClassId::VectorDouble));
        // The vector is created at its final length, so the loop below overwrites existing slots.
        // An empty list gives a vector of length 0, which the output tests start from.
        DoubleVectorObject* v = cls->newVector(uint32_t(values.size()));
        uint32_t i = 0;
        for (double x : values)
            v->setAt(i++, x);
        return v->atom();
    }
    uint32_t lengthOf(Atom vector) { return DoubleVectorObject::fromAtom(vector)->length(); }

    // new cls(args...).
    Atom make(ClassClosure* cls, std::initializer_list<double> args = {})
    {
        // Slot 0 holds the class itself and arguments start at slot 1. The count passed on leaves
        // slot 0 out, so two arguments give argc 2 with three slots used.
        Atom argv[kMaxArgs + 1] = {cls->atom()};
        int32_t argc = 0;
        for (double v : args)
            if (argc < kMaxArgs)
                argv[++argc] = number(v);
        return cls->construct(argc, argv);
    }
    Atom make(const char* geometryClassName, std::initializer_list<double> args = {}) { return make(geometryClass(geometryClassName), args); }
    Atom emptyRectangle(std::initializer_list<double> args) { return make(testClass(scriptblocks::geomtest::classes::EmptyRectangle::id), args); }
    Atom markedMatrix() { return make(testClass(scriptblocks::geomtest::classes::MarkedMatrix::id)); }
    Atom tenPoint(std::initializer_list<double> args) { return make(testClass(scriptblocks::geomtest::classes::TenPoint::id), args); }
    Atom call(Atom object, const char* method, std::initializer_list<Atom> args = {})
    {
        // Same layout as in make, with the receiver in slot 0. The receiver may also be a class
        // closure, which is how static methods such as projectVectors are called.
        Atom argv[kMaxArgs + 1] = {object};
        int32_t argc = 0;
        for (Atom a : args)
            if (argc < kMaxArgs)
                argv[++argc] = a;
        return callPropertyByBinding(atomPointer<OxmObject>(object), name(method), argc, argv);
    }
    void set(Atom object, const char* property, Atom value) { setPropertyByBinding(atomPointer<OxmObject>(object), name(property), value); }
    Atom get(Atom object, const char* property) { return getPropertyByBinding(atomPointer<OxmObject>(object), name(property)); }
    std::string text(Atom value) { return utf8(h.core.atomToString(value)); }

    // Declared ahead of the reference h and the root below, as members are initialized in
    // declaration order and destroyed in reverse: the root is gone before the core whose collector
    // it is registered with.
    std::unique_ptr<HeadlessCore> m_core = std::make_unique<HeadlessCore>();
    HeadlessCore& h = *m_core;
    PlayerToplevel* top = nullptr;

private:
    // Holds the collected objects that must last as long as the fixture. A new pointer of that
    // kind belongs in here, since the root covers just this struct's bytes.
    struct Kept {
        ScriptEnv* script = nullptr;
        ClassClosure* classes[scriptblocks::geomtest::kClassCount] = {};
    } m_kept;
    // Registers the whole struct with the collector. It stands after m_kept, and the constructor
    // body fills the struct once the root already exists.
    KKgc::GCRoot m_root {&h.gc, &m_kept, sizeof m_kept};
};

TEST_F(GeometryScriptTest, RectangleEdgeSettersMoveOneEdgeAndKeepTheOpposite)
{
    struct Case {
        const char* property;
        std::function<Atom()> value;
        const char* result;
    };
    // The starting rectangle (2, 3, 10, 20) has its right edge at 12 and its bottom at 23. Setting
    // left to 5 therefore leaves a width of 12 - 5 = 7, and setting bottom to 30 gives a height of
    // 30 - 3 = 27. Setting size changes no position.
    const Case cases[] = {
        {"left", [&] { return number(5); }, "(x=5, y=3, w=7, h=20)"},
        {"top", [&] { return number(1); }, "(x=2, y=1, w=10, h=22)"},
        {"right", [&] { return number(20); }, "(x=2, y=3, w=18, h=20)"},
        {"bottom", [&] { return number(30); }, "(x=2, y=3, w=10, h=27)"},
        {"topLeft", [&] { return make("zolvo.geom.Point", {0, 0}); }, "(x=0, y=0, w=12, h=23)"},
        {"bottomRight", [&] { return make("zolvo.geom.Point", {20, 30}); }, "(x=2, y=3, w=18, h=27)"},
        {"size", [&] { return make("zolvo.geom.Point", {4, 5}); }, "(x=2, y=3, w=4, h=5)"},
    };
    for (const Case& c : cases) {
        Atom r = make("zolvo.geom.Rectangle", {2, 3, 10, 20});
        set(r, c.property, c.value());
        EXPECT_EQ(text(r), c.result) << c.property;
    }
    // The setters that take a Point raise 1009 on null, and must do so before writing any field:
    // the rectangle has to read the same afterwards.
    for (const char* property : {"topLeft", "bottomRight", "size"}) {
        Atom r = make("zolvo.geom.Rectangle", {2, 3, 10, 20});
        Raised raised = raisedBy(&h.core, [&] { set(r, property, kNullObjectAtom); });
        EXPECT_EQ(raised.id, 1009) << property;
        EXPECT_EQ(text(r), "(x=2, y=3, w=10, h=20)") << property;
    }
}

TEST_F(GeometryScriptTest, SettingColorZeroesTheColourMultipliersAndKeepsAlpha)
{
    // The second value has a high byte of 0xab, which must be dropped. Both give 0x12 = 18, 0x34 =
    // 52 and 0x56 = 86 as offsets, and reading color back gives 0x123456 = 1193046. The alpha
    // multiplier 0.5 and alpha offset 9 come through untouched.
    for (double color : {double(0x123456), double(0xab123456)}) {
        Atom t = make("zolvo.geom.ColorTransform", {2, 3, 4, 0.5, 1, 1, 1, 9});
        set(t, "color", number(color));
        EXPECT_EQ(text(t), "(redMultiplier=0, greenMultiplier=0, blueMultiplier=0, alphaMultiplier=0.5, "
                           "redOffset=18, greenOffset=52, blueOffset=86, alphaOffset=9)");
        EXPECT_EQ(text(get(t, "color")), "1193046");
    }
}

TEST_F(GeometryScriptTest, SubclassOverridesTakePartInTheLibrarysCalls)
{
    struct Case {
        const char* what;
        std::function<Atom()> run;
        const char* result;
    };
    // Most results here differ from what the plain class would give. The plain intersection would
    // be (1, 1, 1, 1), but an isEmpty() that says true yields the empty rectangle. In containsRect
    // the argument's right edge is 105, beyond the receiver's stored 10 but within the overridden
    // 1000.
    const Case cases[] = {
        // EmptyRectangle: isEmpty() is always true, right is 1000.
        {"union with an overriding argument",
         [&] { return call(make("zolvo.geom.Rectangle", {0, 0, 5, 5}), "union", {emptyRectangle({100, 100, 1, 1})}); },
         "(x=0, y=0, w=5, h=5)"},
        {"union on an overriding receiver",
         [&] { return call(emptyRectangle({1, 1, 1, 1}), "union", {make("zolvo.geom.Rectangle", {0, 0, 5, 5})}); },
         "(x=0, y=0, w=5, h=5)"},
        {"intersects",
         [&] { return call(make("zolvo.geom.Rectangle", {0, 0, 10, 10}), "intersects", {emptyRectangle({1, 1, 1, 1})}); },
         "false"},
        {"intersection",
         [&] { return call(make("zolvo.geom.Rectangle", {0, 0, 10, 10}), "intersection", {emptyRectangle({1, 1, 1, 1})}); },
         "(x=0, y=0, w=0, h=0)"},
        {"bottomRight", [&] { return get(emptyRectangle({1, 2, 3, 4}), "bottomRight"); }, "(x=1000, y=6)"},
        {"containsRect",
         [&] { return call(emptyRectangle({0, 0, 10, 10}), "containsRect", {make("zolvo.geom.Rectangle", {5, 5, 100, 1})}); },
         "true"},
        // MarkedMatrix: identity() sets a = d = 7 only; createBox stores its arguments.
        {"invert of a singular matrix",
         [&] {
             // The determinant is 1 * 4 - 2 * 2 = 0, so invert falls back on identity(). The
             // override writes only a and d, which is why b and c still hold 2.
             Atom m = markedMatrix();
             call(m, "setTo", {number(1), number(2), number(2), number(4), number(0), number(0)});
             call(m, "invert");
             return m;
         },
         "(a=7, b=2, c=2, d=7, tx=0, ty=0)"},
        {"createGradientBox",
         [&] {
             // createGradientBox passes its work to createBox, and the override shows the five
             // arguments in order: 100 / 1638.4, 50 / 1638.4, the rotation 0.5, then the centre 10
             // + 100 / 2 = 60 and 20 + 50 / 2 = 45. Nothing writes ty, so it stays 0.
             Atom m = markedMatrix();
             call(m, "createGradientBox", {number(100), number(50), number(0.5), number(10), number(20)});
             return m;
         },
         "(a=0.06103515625, b=0.030517578125, c=0.5, d=60, tx=45, ty=0)"},
        // TenPoint: length is always 10.
        {"normalize",
         [&] {
             // The real length is 5 and would give (0.6, 0.8). With the overridden 10 the scale is
             // 1 / 10, and 3 * 0.1 in doubles is 0.30000000000000004, so the expected text also
             // fixes that the code multiplies by a factor instead of dividing each coordinate.
             Atom p = tenPoint({3, 4});
             call(p, "normalize", {number(1)});
             return p;
         },
         "(x=0.30000000000000004, y=0.4)"},
    };
    for (const Case& c : cases) {
        std::string result;
        // The whole case runs inside raisedBy, construction included. If it raises, result stays
        // empty and the message names the case and the error id.
        Raised raised = raisedBy(&h.core, [&] { result = text(c.run()); });
        EXPECT_EQ(raised.classId, -2) << c.what << ": error " << raised.id;
        EXPECT_EQ(result, c.result) << c.what;
    }
}

// A display node's 3D record as the script matrix sees it.
struct RecordOwner final : coreplayer::Transform3DOwner {
    render::Matrix44 record = render::Matrix3DMath::identity();
    // Cleared by the test to make matrix3DRecord return null, as for a node that has lost its 3D
    // record.
    bool hasRecord = true;
    // Counts the pushes, so a test can tell a refused or unattached change from one that reached
    // the node.
    int changes = 0;
    render::Matrix44* matrix3DRecord() override { return hasRecord ? &record : nullptr; }
    void matrix3DChanged() override { ++changes; }
    render::Projection3D* ownProjection(bool) override { return nullptr; }
    bool projectionFrame(int32_t&, int32_t&, int32_t&, render::MATRIX&) override { return false; }
    KKgc::GCTraceableObject* traced() override { return nullptr; }
};

TEST_F(GeometryScriptTest, AnAttachedMatrix3DPushesItsValuesAndRefusesASingularRawMatrix)
{
    RecordOwner owner;
    Atom m = make("zolvo.geom.Matrix3D");
    auto* matrix = atomPointer<Matrix3DObject>(m);
    // The matrix keeps a plain pointer to this local owner. By the end of the test the pointer has
    // been cleared again.
    matrix->setOwner(&owner);
    // Pushed in twips.
    call(m, "appendTranslation", {number(1), number(2), number(3)});
    EXPECT_EQ(owner.changes, 1);
    // Elements 12 to 14 hold the translation, at 20 twips to the pixel: x is 1 * 20 and z is 3 *
    // 20, so depth is scaled as well.
    EXPECT_EQ(owner.record[12], 20.0f);
    EXPECT_EQ(owner.record[14], 60.0f);
    // A singular raw matrix is refused and the old values stay.
    Raised raised = raisedBy(&h.core, [&] { set(m, "rawData", numbers({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1})); });
    // The second group of four is twice the first, which makes the determinant 0. The refusal must
    // come before anything is stored or pushed: the earlier translation is still read back and the
    // change count stays at 1.
    EXPECT_EQ(raised.id, 2188);
    EXPECT_EQ(text(get(m, "rawData")), "1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1");
    EXPECT_EQ(owner.changes, 1);
    // An invertible one is pushed; a wrong length is ignored.
    set(m, "rawData", numbers({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 4, 5, 6, 1}));
    EXPECT_EQ(owner.changes, 2);
    EXPECT_EQ(owner.record[13], 100.0f);
    set(m, "rawData", numbers({1, 2, 3}));
    // The three-number vector raises nothing here and the position set just before remains.
    EXPECT_EQ(text(get(m, "position")), "Vector3D(4, 5, 6)");
    // The node moves on; detaching takes its last values (back in pixels).
    owner.record[12] = 200.0f;
    // 200 twips written straight into the record come back as 10 pixels, which shows that
    // detaching copies from the record and not from the values the script last set.
    matrix->setOwner(nullptr);
    EXPECT_EQ(text(get(m, "position")), "Vector3D(10, 5, 6)");
    // Unattached, a singular raw matrix is taken as it is.
    set(m, "rawData", numbers({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1}));
    // invert reports the singular matrix by returning false. The change count below stays at 2,
    // since a detached matrix has nobody to notify.
    EXPECT_EQ(text(call(m, "invert")), "false");
    EXPECT_EQ(owner.changes, 2);
    // An owner without a 3D record is forgotten at the next push.
    matrix->setOwner(&owner);
    // Cleared after attaching, so that it is the push made by identity() that meets the missing
    // record and drops the owner.
    owner.hasRecord = false;
    call(m, "identity");
    EXPECT_EQ(matrix->owner(), nullptr);
}

TEST_F(GeometryScriptTest, PerspectiveProjectionRefusesFieldsOfViewAndFocalLengthsOutOfRange)
{
    struct Case {
        const char* property;
        double value;
        int32_t error;   // 0: taken
    };
    // A field of view must lie strictly between 0 and 180, and a focal length must be positive and
    // finite. NaN is refused for both, so a range check rewritten as "refuse if below or above"
    // would let it slip through.
    const Case cases[] = {
        {"fieldOfView", 0, 2182},     {"fieldOfView", 180, 2182},  {"fieldOfView", -5, 2182},
        {"fieldOfView", NAN, 2182},   {"fieldOfView", 90, 0},      {"focalLength", 0, 2186},
        {"focalLength", NAN, 2186},   {"focalLength", INFINITY, 2186}, {"focalLength", -1, 2186},
        {"focalLength", 250, 0},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so that after a refusal the field of view must still be
        // the default 55, also when the refused property was focalLength.
        Atom p = make("zolvo.geom.PerspectiveProjection");
        Raised raised = raisedBy(&h.core, [&] { set(p, c.property, number(c.value)); });
        EXPECT_EQ(raised.id, c.error) << c.property << " " << c.value;
        if (c.error) {
            EXPECT_EQ(text(get(p, "fieldOfView")), "55") << c.property << " " << c.value;
        }
    }
    // A focal length of half the 500-pixel viewport is a 90-degree field of view.
    Atom p = make("zolvo.geom.PerspectiveProjection");
    set(p, "focalLength", number(250));
    // The focal length is 250 / tan(fov / 2), and tan(45 degrees) is 1. Both values are compared
    // with a tolerance because they are converted into each other.
    EXPECT_NEAR(h.core.atomToNumber(get(p, "fieldOfView")), 90, 1e-4);
    EXPECT_NEAR(h.core.atomToNumber(get(p, "focalLength")), 250, 1e-3);
    set(p, "projectionCenter", make("zolvo.geom.Point", {100, 50}));
    EXPECT_EQ(text(get(p, "projectionCenter")), "(x=100, y=50)");
    // Null raises 2007 here, unlike the 1009 of the Rectangle setters.
    EXPECT_EQ(raisedBy(&h.core, [&] { set(p, "projectionCenter", kNullObjectAtom); }).id, 2007);
}

TEST_F(GeometryScriptTest, ProjectAndTransformVectorsGrowTheirOutputsFirst)
{
    // A perspective divide: (x, y, z) to (x/z, y/z) with uvt's t = 1/z.
    Atom m = make("zolvo.geom.Matrix3D");
    set(m, "rawData", numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}));
    // projectVectors is static, so the class closure serves as the receiver.
    Atom utils = geometryClass("zolvo.geom.Utils3D")->atom();
    struct Case {
        uint32_t vertices, uvts;
        uint32_t projectedLength, uvtsLength;
        bool projects;
    };
    // Only whole points count: 7 values make two, needing 4 projected values and 6 uvts, and 2
    // values make none. Growth goes one way, as the uvts of length 9 keep their length.
    const Case cases[] = {
        {6, 6, 4, 6, true},
        {7, 0, 4, 6, false},   // 7 > 6: outputs grown, nothing projected
        {2, 0, 0, 0, false},
        {6, 9, 4, 9, true},
    };
    for (const Case& c : cases) {
        // The points are (2, 4, 2) and (9, 3, 3). Divided by z they give (1, 2) and (3, 1), with t
        // = 1 / 2 and 1 / 3 in uvts slots 2 and 5. The seventh value serves only the case with an
        // incomplete third point.
        std::vector<double> v = {2, 4, 2, 9, 3, 3, 1};
        Atom verts = numbers({});
        // Each write lands at the current length, which makes the empty vector grow by one. The
        // uvts loop below fills its vector the same way.
        for (uint32_t i = 0; i < c.vertices; ++i)
            DoubleVectorObject::fromAtom(verts)->setAt(i, v[i]);
        Atom projected = numbers({});
        Atom uvts = numbers({});
        for (uint32_t i = 0; i < c.uvts; ++i)
            DoubleVectorObject::fromAtom(uvts)->setAt(i, 7);
        call(utils, "projectVectors", {m, verts, projected, uvts});
        EXPECT_EQ(lengthOf(projected), c.projectedLength) << c.vertices;
        EXPECT_EQ(lengthOf(uvts), c.uvtsLength) << c.vertices;
        if (c.projects) {
            EXPECT_EQ(text(projected), "1,2,3,1");
            EXPECT_EQ(DoubleVectorObject::fromAtom(uvts)->getAt(2), 0.5);
            EXPECT_EQ(DoubleVectorObject::fromAtom(uvts)->getAt(5), 1.0 / 3);
            EXPECT_EQ(DoubleVectorObject::fromAtom(uvts)->getAt(0), c.uvts ? 7 : 0);   // u and v untouched
        }
    }
    // transformVectors: 7 values make two points; vout grows to 6.
    Atom t = make("zolvo.geom.Matrix3D");
    call(t, "appendTranslation", {number(10), number(20), number(30)});
    Atom vout = numbers({});
    call(t, "transformVectors", {numbers({1, 2, 3, 4, 5, 6, 7}), vout});
    // The translation (10, 20, 30) is added to (1, 2, 3) and (4, 5, 6), and the left-over 7 is
    // dropped.
    EXPECT_EQ(text(vout), "11,22,33,14,25,36");
}

TEST_F(GeometryScriptTest, MatrixRowsAndColumnsCopyIntoAVector3DAndLeaveItsW)
{
    struct Case {
        const char* method;
        double index;
        const char* vector;   // x, y, z after the copy, then w
    };
    // The matrix has a=1, b=2, c=3, d=4, tx=5, ty=6. Row 0 is therefore (a, c, tx) and column 0 is
    // (a, b, 0), while the implied last row is (0, 0, 1). Index 3 is out of range and leaves the
    // vector's 7s in place without an error.
    const Case cases[] = {
        {"copyRowTo", 0, "Vector3D(1, 3, 5) 9"},    {"copyRowTo", 1, "Vector3D(2, 4, 6) 9"},
        {"copyRowTo", 2, "Vector3D(0, 0, 1) 9"},    {"copyRowTo", 3, "Vector3D(7, 7, 7) 9"},
        {"copyColumnTo", 0, "Vector3D(1, 2, 0) 9"}, {"copyColumnTo", 1, "Vector3D(3, 4, 0) 9"},
        {"copyColumnTo", 2, "Vector3D(5, 6, 1) 9"}, {"copyColumnTo", 3, "Vector3D(7, 7, 7) 9"},
    };
    for (const Case& c : cases) {
        Atom v = make("zolvo.geom.Vector3D", {7, 7, 7, 9});
        call(make("zolvo.geom.Matrix", {1, 2, 3, 4, 5, 6}), c.method, {number(c.index), v});
        // The vector's string form shows x, y and z only, so w is read separately to check that it
        // is still 9.
        EXPECT_EQ(text(v) + " " + text(get(v, "w")), c.vector) << c.method << " " << c.index;
    }
}

} // namespace
} // namespace coreplayer::test
