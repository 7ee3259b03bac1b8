// A piece's life at its edges, frame after frame on the lab's scene movie as
// the document plays it (the world's step and its contacts, then the
// player's frame, whose broadcast runs the pieces' frame handlers and the
// tweens): removed and then destroyed twice, split while the mouse joint
// holds it, dissolving while the vessel is shaken, and a pair that splits
// both of its pieces at every step. In the address-sanitizer build ctest
// runs this program with LAB_COLLECTOR=greedy: the collector runs at every
// allocation, so an object kept only by native code is gone at once, and a
// native use after destroy stops the run.

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Input.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/player/ids/MovieClipIds.h"
#include "scriptblocks/player/ids/PointIds.h"

#include "lab/model/support/LabScript.h"
#include "tests/lab/model/PieceHarness.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::OxmObject;

// What the tests keep across frames hangs off a clip on the stage, so the
// collector sees it as the scripts' own.
Atom keeper(Pieces& p)
{
    Atom clip = p.call(sceneSession().stage()->atom(), "getChildByName", {p.text("lifecycleKeeper")});
    if (qorex::isObjectAtom(clip))
        return clip;
    clip = script::playerInstance(p.env, qorex::scriptblocks::player::classes::MovieClip::id);
    script::setNamed(p.env, clip, script::newText(p.env, "name"), p.text("lifecycleKeeper"));
    p.call(sceneSession().stage()->atom(), "addChild", {clip});
    return clip;
}

// 'value' kept under 'name' until a later keep of that name.
void keep(Pieces& p, const char* name, Atom value) { script::setNamed(p.env, keeper(p), script::newText(p.env, name), value); }
Atom kept(Pieces& p, const char* name) { return script::getNamed(p.env, keeper(p), name); }

// 'count' frames: 'before' (may be empty) and the world's step in one entry,
// then the player's frame; the escaping error, empty when none.
std::string frames(int count, const std::function<void(Pieces&, int)>& before = {})
{
    for (int i = 0; i < count; ++i) {
        const std::string raised = sceneSession().run([&](qorex::script::Env env) {
            Pieces p {env, ids::mainStaticSlots::get_MainSolid(script::blockClass(env, ids::classes::main::names::self))};
            if (before)
                before(p, i);
            p.call(p.solid, "Update");
        });
        if (!raised.empty())
            return raised;
        if (!sceneSession().tick(nextSceneFrame()))
            return "the player shut down";
    }
    return "";
}

// 'body' in one entry with the document's physics world.
std::string now(const std::function<void(Pieces&)>& body)
{
    return sceneSession().run([&](qorex::script::Env env) {
        Pieces p {env, ids::mainStaticSlots::get_MainSolid(script::blockClass(env, ids::classes::main::names::self))};
        body(p);
    });
}

qorex::ClassClosure* ameter(Pieces& p) { return script::blockClass(p.env, ids::classes::Ameter::names::self); }
bool flag(Pieces& p, Atom object, const char* name) { return qorex::script::toBoolean(p.env, script::getNamed(p.env, object, name)); }

void pointer(Pieces& p, double x, double y, bool pressed, bool released)
{
    qorex::ClassClosure* input = script::blockClass(p.env, ids::classes::Input::names::self);
    ids::InputStaticSlots::set_mouseX(input, x);
    ids::InputStaticSlots::set_mouseY(input, y);
    ids::InputStaticSlots::set_mousePressed(input, pressed);
    ids::InputStaticSlots::set_mouseReleased(input, released);
}

// A piece's body position in pixels.
double at(Pieces& p, OxmObject* m, const char* axis)
{
    return p.number(p.call(p.body(m), "GetPosition"), axis) * p.number(p.solid, "m_physScale");
}

// Every living piece of the registry has a body in the world at a finite
// place, and is on the piece layer; the ones that are not living are not
// on any layer once their fade is over.
void expectSound(Pieces& p)
{
    for (OxmObject* m : p.living()) {
        ASSERT_TRUE(qorex::isObjectAtom(p.body(m)));
        EXPECT_GT(p.numberOf(p.call(p.body(m), "GetMass")), 0);
        EXPECT_TRUE(std::isfinite(at(p, m, "x")) && std::isfinite(at(p, m, "y")));
        EXPECT_EQ(script::getNamed(p.env, m->atom(), "parent"), script::getNamed(p.env, p.main()->atom(), "MassPlace"));
    }
}

TEST(Lifecycle, RemovedThenDestroyedTwiceTheBodyIsGoneOnce)
{
    uint32_t number = 0;
    ASSERT_EQ(withPieces(0, [&](Pieces& p, const std::vector<OxmObject*>&) {
        OxmObject* m = p.added(10, "Fe", 0, 320, 600);
        number = ids::mainStaticSlots::get_MassId(p.main());
        keep(p, "piece", m->atom());
        keep(p, "body", p.body(m));
        p.call(m->atom(), "Remove");
        EXPECT_FALSE(ids::MassSlots::get_Life(m));
        EXPECT_EQ(p.body(m), qorex::kNullObjectAtom);
    }), "");
    // The fade runs its frames with the piece out of the world.
    ASSERT_EQ(frames(10), "");
    ASSERT_EQ(now([&](Pieces& p) {
        OxmObject* m = pieceOf(kept(p, "piece"));
        p.call(m->atom(), "Destroy");
        p.call(m->atom(), "Destroy");
        EXPECT_EQ(p.registered(number), qorex::kNullObjectAtom);
        EXPECT_EQ(script::getNamed(p.env, m->atom(), "parent"), qorex::kNullObjectAtom);
        // A new piece has a body of its own; the old body object still finds nothing.
        OxmObject* next = p.added(10, "Fe", 0, 320, 600);
        keep(p, "next", next->atom());
        EXPECT_GT(p.numberOf(p.call(p.body(next), "GetMass")), 0);
        Atom old = kept(p, "body");
        EXPECT_EQ(p.numberOf(p.call(old, "GetMass")), 0);
        EXPECT_EQ(p.call(old, "GetUserData"), qorex::kNullObjectAtom);
        p.call(old, "ApplyImpulse", {script::playerInstance(p.env, qorex::scriptblocks::player::classes::Point::id, {p.n(5), p.n(5)}),
                                     script::playerInstance(p.env, qorex::scriptblocks::player::classes::Point::id, {p.n(0), p.n(0)})});
    }), "");
    // The fade's end comes after the destroying: it changes nothing.
    ASSERT_EQ(frames(60), "");
    ASSERT_EQ(now([&](Pieces& p) {
        EXPECT_EQ(p.registered(number), qorex::kNullObjectAtom);
        ASSERT_EQ(p.living().size(), 1u);
        EXPECT_EQ(p.living()[0], pieceOf(kept(p, "next")));
        expectSound(p);
        p.mainCall("removeAllMass");
    }), "");
}

TEST(Lifecycle, SplitWhileTheMouseJointHoldsThePiece)
{
    ASSERT_EQ(withPieces(0, [&](Pieces& p, const std::vector<OxmObject*>&) {
        ids::mainStaticSlots::set_ReagentSelector(p.main(), qorex::kNullObjectAtom);
        Atom burner = qorex::script::newObject(p.env, {p.text("dragging"), qorex::kFalseAtom, p.text("ok"), qorex::kTrueAtom});
        ids::mainStaticSlots::set_MainBurner(p.main(), burner);
        keep(p, "burner", burner);
        keep(p, "piece", p.added(10, "Fe", 0, 320, 900)->atom());
        pointer(p, 0, 0, false, false);
    }), "");
    ASSERT_EQ(frames(30), "");
    // Pressed over the piece, then carried up.
    ASSERT_EQ(frames(1, [](Pieces& p, int) {
        OxmObject* m = pieceOf(kept(p, "piece"));
        pointer(p, at(p, m, "x"), at(p, m, "y"), true, false);
    }), "");
    ASSERT_EQ(frames(20, [](Pieces& p, int) { pointer(p, 320, 600, false, false); }), "");
    ASSERT_EQ(now([](Pieces& p) {
        ASSERT_TRUE(flag(p, p.solid, "isDragging"));
        EXPECT_FALSE(flag(p, kept(p, "burner"), "ok"));
        OxmObject* m = pieceOf(kept(p, "piece"));
        EXPECT_NEAR(at(p, m, "y"), 600, 40);
        // The split takes the body and the joint with it: the drag is over.
        p.call(m->atom(), "Split", {p.n(2), p.n(0.8)});
        EXPECT_EQ(p.body(m), qorex::kNullObjectAtom);
        EXPECT_FALSE(flag(p, p.solid, "isDragging"));
        EXPECT_TRUE(flag(p, kept(p, "burner"), "ok"));
        EXPECT_EQ(p.living().size(), 2u);
        expectSound(p);
    }), "");
    // The finger moves on and lets go in the top fifth: no joint follows
    // it, so the parts fall and nothing is removed.
    ASSERT_EQ(frames(60, [](Pieces& p, int i) { pointer(p, 320, 100, false, i == 30); }), "");
    ASSERT_EQ(now([](Pieces& p) {
        ASSERT_EQ(p.living().size(), 2u);
        for (OxmObject* part : p.living())
            EXPECT_GT(at(p, part, "y"), 900);
        expectSound(p);
    }), "");
    // A part can be taken up again, and the drag dropped.
    ASSERT_EQ(frames(1, [](Pieces& p, int) {
        OxmObject* part = p.living()[0];
        pointer(p, at(p, part, "x"), at(p, part, "y"), true, false);
    }), "");
    ASSERT_EQ(now([](Pieces& p) {
        EXPECT_TRUE(flag(p, p.solid, "isDragging"));
        p.call(p.solid, "MouseDestroy");
        EXPECT_FALSE(flag(p, p.solid, "isDragging"));
        EXPECT_TRUE(flag(p, kept(p, "burner"), "ok"));
        p.mainCall("removeAllMass");
        ids::mainStaticSlots::set_MainBurner(p.main(), qorex::kNullObjectAtom);
    }), "");
    ASSERT_EQ(frames(5), "");
}

TEST(Lifecycle, DissolvingWhileShakenEndsOnce)
{
    // A piece heavy enough to break when the dry vessel is shaken, set
    // dissolving (SlowRemove). Knocked about (shaking2) it does not break
    // into new pieces while on its way out (a piece that is not living
    // skips the hit and leave steps); shaken hard (shaking) its dissolving
    // ends with the piece destroyed, once.
    uint32_t number = 0;
    ASSERT_EQ(withPieces(0, [&](Pieces& p, const std::vector<OxmObject*>&) {
        OxmObject* m = p.added(100, "Fe", 0, 320, 900);
        number = ids::mainStaticSlots::get_MassId(p.main());
        keep(p, "piece", m->atom());
    }), "");
    ASSERT_EQ(frames(30), "");
    ASSERT_EQ(now([](Pieces& p) { p.call(kept(p, "piece"), "SlowRemove"); }), "");
    ASSERT_EQ(frames(120, [](Pieces& p, int) { ids::AmeterStaticSlots::set_shaking2(ameter(p), 10); }), "");
    ASSERT_EQ(now([&](Pieces& p) {
        OxmObject* m = pieceOf(kept(p, "piece"));
        EXPECT_EQ(ids::mainStaticSlots::get_MassId(p.main()), number);
        EXPECT_TRUE(qorex::isObjectAtom(p.body(m)));
        EXPECT_FALSE(ids::MassSlots::get_Life(m));
        EXPECT_TRUE(p.living().empty());
    }), "");
    ASSERT_EQ(frames(3, [](Pieces& p, int) { ids::AmeterStaticSlots::set_shaking(ameter(p), 10); }), "");
    ASSERT_EQ(now([&](Pieces& p) {
        ids::AmeterStaticSlots::set_shaking(ameter(p), 1);
        ids::AmeterStaticSlots::set_shaking2(ameter(p), 1);
        OxmObject* m = pieceOf(kept(p, "piece"));
        EXPECT_EQ(p.body(m), qorex::kNullObjectAtom);
        EXPECT_EQ(script::getNamed(p.env, m->atom(), "parent"), qorex::kNullObjectAtom);
        EXPECT_EQ(p.registered(number), qorex::kNullObjectAtom);
        EXPECT_EQ(ids::mainStaticSlots::get_MassId(p.main()), number);
        // Later calls on it are harmless.
        p.call(m->atom(), "Remove");
        p.call(m->atom(), "Destroy");
    }), "");
    ASSERT_EQ(frames(10), "");
}

TEST(Lifecycle, APairThatSplitsBothPiecesAtEveryStep)
{
    // Copper and zinc react on touching (a test reaction of speed 10 whose
    // one product, a solid, is not made): each touching pair takes 10 of
    // each piece's mass by splitting it into a smaller one. Zinc rests on
    // copper, and a new piece arrives for one used up, so the splitting
    // goes on through the 200 frames.
    ASSERT_EQ(withPieces(0, [&](Pieces& p, const std::vector<OxmObject*>&) {
        Atom cells = qorex::script::newArray(p.env);
        for (const char* cell : {"Cu_Zn", "10", "Cu-Zn", "Ag", "1-1-1", "0-100", "1-1", "", "0", "0"})
            script::push(p.env, cells, p.text(cell));
        ids::DatabaseBodies::static_InstallReaction(p.env, script::blockClass(p.env, ids::classes::Database::names::self),
                                                    qorex::atomPointer<OxmObject>(qorex::script::newArray(p.env, {cells})));
        ids::mainStaticSlots::set_MainBlender(p.main(), qorex::script::newObject(p.env, {p.text("isOpen"), qorex::kFalseAtom, p.text("blending"), p.n(1)}));
        Atom shown = qorex::script::newArray(p.env);
        script::setNamed(p.env, shown, script::newText(p.env, "showReaction"), script::getNamed(p.env, shown, "push"));
        ids::mainStaticSlots::set_MainInfoBox(p.main(), shown);
        keep(p, "shown", shown);
    }), "");
    int reacting = 0;
    double before = 0;
    ASSERT_EQ(frames(200, [&](Pieces& p, int) {
        expectSound(p);
        Atom shown = kept(p, "shown");
        const double reactions = p.number(shown, "length");
        if (reactions > before)
            ++reacting;
        before = reactions;
        // One of each on the pile whenever either is used up.
        bool copper = false, zinc = false;
        for (OxmObject* m : p.living()) {
            const std::string code = script::utf8(ids::MassSlots::get_reagentName(m));
            copper = copper || code == "Cu";
            zinc = zinc || code == "Zn";
        }
        if (!copper)
            p.added(300, "Cu", 0, 320, zinc ? 600 : 1030);
        if (!zinc)
            p.added(300, "Zn", 0, 320, copper ? 600 : 840);
    }), "");
    ASSERT_EQ(now([&](Pieces& p) {
        expectSound(p);
        p.mainCall("removeAllMass");
        EXPECT_TRUE(p.living().empty());
        ids::mainStaticSlots::set_MainInfoBox(p.main(), qorex::kNullObjectAtom);
        ids::mainStaticSlots::set_MainBlender(p.main(), qorex::kNullObjectAtom);
    }), "");
    // The splitting went on through the run: a split piece's successor is
    // a new body whose contacts start at a later step, and a new piece
    // falls for a few frames, so not every frame reacts (65 of the 200
    // when this was written).
    EXPECT_GT(reacting, 50);
    ASSERT_EQ(frames(10), "");
}

} // namespace
} // namespace lab::test
