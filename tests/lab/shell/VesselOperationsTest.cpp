// The document class's operations on the vessel's contents, called as the
// statics of main by their script names on the lab's scene movie: pieces
// registered under rising numbers with their keys kept after removal,
// products shown only above the smallest size, fragments of a broken piece,
// the match heating the first living piece in number order, what a paired
// device may send and how many of its pieces a vessel takes, and the pieces
// and gases taken from the shelf.

#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Reagent.h"
#include "scriptblocks/lab/classes/Saver.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "lab/model/pieces/PieceChecks.h"
#include "lab/model/support/LabScript.h"
#include "player/session/replay/InputScript.h"
#include "tests/lab/model/PieceHarness.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::OxmObject;

// Gives a null pointer for an atom that is not an object, so a test can assert on the pointer
// before reading slots through it.
OxmObject* object(Atom a) { return qorex::isObjectAtom(a) ? qorex::atomPointer<OxmObject>(a) : nullptr; }
// The display layers, such as MassPlace, are looked up by name on the class object of main, not on
// an instance.
Atom layer(Pieces& p, const char* name) { return script::getNamed(p.env, p.main()->atom(), name); }
double children(Pieces& p, Atom sprite) { return p.number(sprite, "numChildren"); }

TEST(VesselOperations, PiecesAreRegisteredUnderRisingNumbersAndKeepTheirKeys)
{
    // The harness returns a text that is empty when the body ran without an error. It makes one
    // piece itself here, made[0], which has no number in the registry.
    EXPECT_EQ(withPieces(1, [](Pieces& p, const std::vector<OxmObject*>& made) {
        std::vector<OxmObject*> pieces;
        const double temps[] = {0, 60, -5};
        for (double t : temps) {
            // The size is read before the push below, so the pieces stand at x 100, 150 and 200.
            p.mainCall("addMass", {p.n(10), p.chem("Fe")->atom(), p.n(t), p.n(100 + 50 * pieces.size()), p.n(500)});
            // Numbers start at 2, because the counter is raised before it is used: the first piece
            // is 2, the second 3, the third 4.
            pieces.push_back(object(p.registered(uint32_t(2 + pieces.size()))));
            // A failed ASSERT leaves just the lambda, but that is enough to keep the slot reads
            // below from going through a null pointer.
            ASSERT_NE(pieces.back(), nullptr);
        }
        // The counter holds the last number given out, not the next one.
        EXPECT_EQ(ids::mainStaticSlots::get_MassId(p.main()), 4u);
        // A number that was never given out reads as undefined, which differs from the null left
        // by a destroyed piece.
        EXPECT_EQ(p.registered(1), qorex::kUndefinedAtom);
        for (size_t i = 0; i < pieces.size(); ++i) {
            SCOPED_TRACE(i);
            OxmObject* m = pieces[i];
            EXPECT_TRUE(ids::MassSlots::get_Life(m));
            EXPECT_EQ(script::getNamed(p.env, m->atom(), "parent"), layer(p, "MassPlace"));
            EXPECT_EQ(p.number(m->atom(), "x"), 100 + 50 * double(i));
            // A temperature of 0 leaves the room's.
            EXPECT_EQ(ids::MassSlots::get_temp(m), temps[i] == 0 ? 25 : temps[i]);
            // The 10 passed to addMass is not the mass: iron of that size weighs about 4.9.
            EXPECT_NEAR(p.numberOf(p.call(m->atom(), "getMass")), 4.9, 1e-4);
        }

        // Destroyed: the key stays, with null. A piece that was never
        // registered changes nothing.
        p.call(pieces[1]->atom(), "Destroy");
        EXPECT_EQ(p.registered(3), qorex::kNullObjectAtom);
        EXPECT_EQ(p.registered(2), pieces[0]->atom());
        // made[0] has no key, so the search for it must come up empty without clearing a
        // neighbour's entry.
        p.mainCall("removeMass", {made[0]->atom()});
        EXPECT_EQ(p.registered(2), pieces[0]->atom());
        EXPECT_EQ(p.registered(4), pieces[2]->atom());

        // Emptying the vessel removes every other piece; numbers go on.
        p.mainCall("removeAllMass");
        EXPECT_FALSE(ids::MassSlots::get_Life(pieces[0]));
        EXPECT_FALSE(ids::MassSlots::get_Life(pieces[2]));
        // Removal also lets go of the physics body, not just the Life flag.
        EXPECT_EQ(p.body(pieces[0]), qorex::kNullObjectAtom);
        EXPECT_EQ(ids::mainStaticSlots::get_MassId(p.main()), 4u);
        p.mainCall("addMass", {p.n(10), p.chem("Fe")->atom(), p.n(0), p.n(100), p.n(500)});
        // The emptied vessel does not start again at 2: the next piece gets 5, so an old number
        // can't come to mean a new piece.
        EXPECT_TRUE(qorex::isObjectAtom(p.registered(5)));
        EXPECT_EQ(p.living().size(), 1u);
        // The help step does nothing.
        p.mainCall("showHelp", {p.text("Burner")});
        EXPECT_EQ(ids::mainStaticSlots::get_MassId(p.main()), 5u);
    }), "");
}

TEST(VesselOperations, ProductsShowOnlyAboveTheSmallestPiece)
{
    // The share is turned into a mass below: 0.6 gives 0.3 times the device factor, under the
    // limit of 0.5 times, and 1.2 gives 0.6 times, over it. Both sides run with and without the
    // fade.
    const struct {
        double share;   // of MIN_MASS x the device factor
        bool prep, shown;
    } cases[] = {{0.6, false, false}, {0.6, true, false}, {1.2, false, true}, {1.2, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.share) + (c.prep ? " prep" : ""));
        EXPECT_EQ(withPieces(0, [&](Pieces& p, const std::vector<OxmObject*>&) {
            OxmObject* liquid = object(qorex::script::construct(p.env, script::blockClass(p.env, ids::classes::Liquid::names::self)->atom()));
            // The liquid is in place before the product is made, and the slot is cleared at the
            // end so the next case starts without it.
            ids::mainStaticSlots::set_MainLiquid(p.main(), liquid->atom());
            const double mass = c.share * 0.5 * p.dev();
            Atom made = p.mainCall("produceMass", {p.chem("Cu")->atom(), p.n(300), p.n(400), p.n(mass), p.n(70), qorex::script::toAtom(p.env, c.prep)});
            // The piece is registered as number 2 in all four cases, with its temperature and name
            // set. Being too small affects the returned value and the display list, not the
            // registration.
            OxmObject* piece = object(p.registered(2));
            ASSERT_NE(piece, nullptr);
            EXPECT_EQ(ids::MassSlots::get_temp(piece), 70);
            EXPECT_EQ(script::utf8(ids::MassSlots::get_reagentName(piece)), "Cu");
            EXPECT_EQ(made, c.shown ? piece->atom() : qorex::kNullObjectAtom);
            EXPECT_EQ(children(p, layer(p, "MassPlace")), c.shown ? 1 : 0);
            // A product that fades in starts clear.
            if (c.shown && c.prep) {
                EXPECT_EQ(p.number(piece->atom(), "alpha"), 0);
                Atom fade = qorex::atomOrNull(ids::MassSlots::get_tween2(piece));
                // The fade lasts ten times the piece's mass, at most 5: a mass of 0.2 would take
                // 2, and a mass of 0.5 or more takes 5.
                EXPECT_NEAR(p.number(fade, "duration"), std::fmin(10 * p.numberOf(p.call(piece->atom(), "getMass")), 5), 1e-12);
            } else {
                // A product too small to show gets no fade even when one was asked for.
                EXPECT_EQ(ids::MassSlots::get_tween2(piece), nullptr);
            }
            ids::mainStaticSlots::set_MainLiquid(p.main(), qorex::kNullObjectAtom);
        }), "");
    }
}

TEST(VesselOperations, BreakingMakesFragmentsInStepsWithTheSourcesId)
{
    EXPECT_EQ(withPieces(0, [](Pieces& p, const std::vector<OxmObject*>&) {
        p.mainCall("addMass", {p.n(2), p.chem("Fe")->atom(), p.n(40), p.n(200), p.n(600)});
        OxmObject* source = object(p.registered(2));
        // Side and id are read before the break, so the fragments are compared with the source as
        // it was.
        const double uw = ids::MassSlots::get_uw(source);
        const double id = ids::MassSlots::get_ID(source);
        // Three fragments of share 6 / 3: each twice the source's side.
        OxmObject* last = object(p.mainCall("breakMass", {source->atom(), p.n(3), p.n(6)}));
        EXPECT_FALSE(ids::MassSlots::get_Life(source));
        EXPECT_EQ(p.body(source), qorex::kNullObjectAtom);
        // The call returns the last fragment made. The source is number 2, so the three fragments
        // are 3, 4 and 5.
        EXPECT_EQ(last, object(p.registered(5)));
        for (uint32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            OxmObject* f = object(p.registered(3 + i));
            ASSERT_NE(f, nullptr);
            // Each fragment is set 5 further right and 5 higher than the one before: (200, 600),
            // (205, 595), (210, 590).
            EXPECT_EQ(p.number(f->atom(), "x"), 200 + 5.0 * i);
            EXPECT_EQ(p.number(f->atom(), "y"), 600 - 5.0 * i);
            // This id is copied from the source and is separate from the registry number, which is
            // new for each fragment.
            EXPECT_EQ(ids::MassSlots::get_ID(f), id);
            EXPECT_NEAR(ids::MassSlots::get_uw(f), 2 * uw, 1e-12);
            EXPECT_EQ(ids::MassSlots::get_temp(f), 40);
            EXPECT_TRUE(ids::MassSlots::get_Life(f));
            EXPECT_EQ(script::getNamed(p.env, f->atom(), "parent"), layer(p, "MassPlace"));
        }
        // No fragments: nothing is made, the source goes all the same.
        OxmObject* other = object(p.registered(3));
        // With a count of 0 there is no last fragment to return, hence null, and the counter
        // checked below stays at 5.
        EXPECT_EQ(p.mainCall("breakMass", {other->atom(), p.n(0), p.n(1)}), qorex::kNullObjectAtom);
        EXPECT_FALSE(ids::MassSlots::get_Life(other));
        EXPECT_EQ(ids::mainStaticSlots::get_MassId(p.main()), 5u);
    }), "");
}

TEST(VesselOperations, TheMatchHeatsTheFirstLivingPieceItTouches)
{
    EXPECT_EQ(withPieces(0, [](Pieces& p, const std::vector<OxmObject*>&) {
        // A plain sprite stands in for the match. It needs the drawn square, 200 by 200 from its
        // origin, to have an area that can touch pieces.
        Atom match = script::playerInstance(p.env, qorex::scriptblocks::player::classes::Sprite::id);
        Atom graphics = script::getNamed(p.env, match, "graphics");
        p.call(graphics, "beginFill", {p.n(0)});
        p.call(graphics, "drawRect", {p.n(0), p.n(0), p.n(200), p.n(200)});
        p.call(sceneSession().stage()->atom(), "addChild", {match});
        // heatMass is given just an amount of heat; it finds the match through this slot.
        ids::mainStaticSlots::set_MainHeater(p.main(), match);
        // M2 is gone, M3 and M4 both under the match, M5 away from it.
        const double xs[] = {100, 100, 120, 500};
        for (double x : xs)
            p.mainCall("addMass", {p.n(1000), p.chem("H2O")->atom(), p.n(0), p.n(x), p.n(100)});
        // Number 2 lies at the same place as number 3, so the match would pick it first if dead
        // pieces were not passed over.
        p.call(p.registered(2), "Remove");
        Atom heated = p.mainCall("heatMass", {p.n(1)});
        EXPECT_EQ(heated, p.registered(3));
        // Water takes 4.18 joules per gram and degree, and an argument of 1 counts as 1000 joules.
        // A piece of 100 g would have a capacity of 418 and warm by about 2.39 degrees.
        const double capacity = 4.18 * p.numberOf(p.call(heated, "getMass"));
        EXPECT_NEAR(p.number(p.registered(3), "temp"), 25 + 1000 / capacity, 1e-9);
        // Number 4 is under the match as well but stays at 25: one call heats one piece.
        EXPECT_EQ(p.number(p.registered(4), "temp"), 25);
        // Remove leaves the piece under its key, where Destroy puts null, so its temperature can
        // still be read here.
        EXPECT_EQ(p.number(p.registered(2), "temp"), 25);
        // Nothing under the match: undefined, nobody warmer.
        qorex::script::setProperty(p.env, match, kXName, p.n(5000));
        EXPECT_EQ(p.mainCall("heatMass", {p.n(1)}), qorex::kUndefinedAtom);
        // Still the rise from the first call and nothing on top of it.
        EXPECT_NEAR(p.number(p.registered(3), "temp"), 25 + 1000 / capacity, 1e-9);
        EXPECT_EQ(p.number(p.registered(5), "temp"), 25);
        ids::mainStaticSlots::set_MainHeater(p.main(), qorex::kNullObjectAtom);
    }), "");
}

// A save now stores one record "name^mass^temp^x^y" per living piece, in
// number order, each of a known chemical with finite numbers and a mass
// above 0; loaded into the emptied vessel they all come back.
void expectSavedWhole(Pieces& p, const std::vector<std::string>& names)
{
    qorex::ClassClosure* saver = script::blockClass(p.env, ids::classes::Saver::names::self);
    OxmObject* shared = ids::SaverStaticSlots::get_SaveObject(saver);
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_NE(shared, nullptr) << "the scene's player keeps shared objects";
    // The flag is kept and put back at the end, so the check can run in the middle of a test
    // without changing what follows.
    const bool restored = ids::SaverStaticSlots::get_restored(saver);
    ids::SaverStaticSlots::set_restored(saver, true);
    ids::SaverBodies::static_Save(p.env, saver);
    Atom records = script::getNamed(p.env, script::getNamed(p.env, shared->atom(), "data"), "amass");
    // Must hold before the loop, which uses one index for both the records and the expected names.
    ASSERT_EQ(script::arrayLength(p.env, records), names.size());
    for (uint32_t i = 0; i < names.size(); ++i) {
        const std::string record = script::utf8(qorex::script::toString(p.env, script::getIndexed(p.env, records, i)));
        SCOPED_TRACE(record);
        std::vector<std::string> fields;
        // Splits at each '^'. When no further one is found, the position is cut to the record's
        // length, the rest becomes the last field and the next start lies past the end.
        // "Fe^5^25^320^600" gives five fields, and two separators in a row give an empty one.
        for (size_t at = 0, next; at <= record.size(); at = next + 1) {
            next = std::min(record.find('^', at), record.size());
            fields.push_back(record.substr(at, next - at));
        }
        ASSERT_EQ(fields.size(), 5u);
        EXPECT_EQ(fields[0], names[i]);
        // An empty field needs its own check, because strtod turns it into 0, which is finite. A
        // NaN written into the record reads back as NaN and fails.
        for (size_t f = 1; f < fields.size(); ++f)
            EXPECT_TRUE(std::isfinite(std::strtod(fields[f].c_str(), nullptr)) && !fields[f].empty()) << fields[f];
        EXPECT_GT(std::strtod(fields[1].c_str(), nullptr), 0);
    }
    // Emptied first, so that the pieces counted after loading can come from the record alone.
    p.mainCall("removeAllMass");
    ids::SaverBodies::static_Load(p.env, saver);
    EXPECT_EQ(p.living().size(), names.size());
    ids::SaverStaticSlots::set_restored(saver, restored);
}

TEST(VesselOperations, APairedDevicesPieceIsRefusedBeforeAnythingIsRegistered)
{
    // The first row is accepted, and each other row spoils one argument of it: an unknown name, a
    // size that is NaN, negative, zero or huge, or a temperature that is not a number or out of
    // range.
    const struct {
        const char* name;
        double size;
        const char* temp;   // as the relay's text
        bool made;
    } cases[] = {{"Na", 45, "80", true},   {"Xx", 45, "80", false}, {"Na", std::nan(""), "80", false}, {"Na", -1, "80", false},
                 {"Na", 0, "80", false},    {"Na", 1e12, "80", false}, {"Na", 45, "abc", false},
                 // Below absolute zero, past the hottest the lab has.
                 {"Na", 45, "-1e308", false}, {"Na", 45, "1e308", false}, {"Na", 45, "-274", false}, {"Na", 45, "12000", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size) + " " + c.temp);
        EXPECT_EQ(withPieces(0, [&](Pieces& p, const std::vector<OxmObject*>&) {
            // A piece already in the vessel, as number 2.
            OxmObject* iron = p.added(10, "Fe", 0, 320, 600);
            ASSERT_EQ(object(p.registered(2)), iron);
            // The temperature goes in as text: the script layer makes it a Number.
            p.mainCall("transferMass", {p.text(c.name), p.n(c.size), p.text(c.temp)});
            // A refusal must come before a number is taken, so the counter stays at 2 and the key
            // for 3 stays undefined.
            EXPECT_EQ(ids::mainStaticSlots::get_MassId(p.main()), c.made ? 3u : 2u);
            EXPECT_EQ(children(p, layer(p, "MassPlace")), c.made ? 2 : 1);
            EXPECT_EQ(object(p.registered(2)), iron);
            if (c.made) {
                OxmObject* m = object(p.registered(3));
                ASSERT_NE(m, nullptr);
                qorex::ClassClosure* window = script::blockClass(p.env, ids::classes::Window::names::self);
                // The position follows from the window's size, so it is computed with the same
                // function here instead of being written as fixed numbers.
                EXPECT_EQ(p.number(m->atom(), "x"), ids::WindowBodies::static_getWidth(p.env, window, 50));
                EXPECT_EQ(p.number(m->atom(), "y"), ids::WindowBodies::static_getWidth(p.env, window, -1));
                EXPECT_EQ(ids::MassSlots::get_uw(m), 45);
                EXPECT_EQ(ids::MassSlots::get_temp(m), 80);
                EXPECT_TRUE(ids::MassSlots::get_Life(m));
            } else {
                EXPECT_EQ(p.registered(3), qorex::kUndefinedAtom);
            }
            // Saving shows leftovers that the counter would not: after a refusal the record must
            // list the iron alone, and after a transfer the iron comes first, being number 2.
            expectSavedWhole(p, c.made ? std::vector<std::string> {"Fe", "Na"} : std::vector<std::string> {"Fe"});
        }), "");
    }
}

// A vessel takes the partner's pieces while it holds fewer than
// kHandOverRoom living pieces, its own among them; one that dies makes room
// for one more.
TEST(VesselOperations, APairedDevicesPiecesStopAtTheVesselsRoom)
{
    EXPECT_EQ(withPieces(0, [](Pieces& p, const std::vector<OxmObject*>&) {
        p.added(10, "Fe", 0, 320, 600);
        const auto handOver = [&] { p.mainCall("transferMass", {p.text("Au"), p.n(20), p.n(25)}); };
        // Starts at 1 because the iron already fills one place, so the loop brings the vessel
        // exactly to its limit.
        for (uint32_t i = 1; i < ::lab::pieces::kHandOverRoom; ++i)
            handOver();
        ASSERT_EQ(p.living().size(), ::lab::pieces::kHandOverRoom);
        const uint32_t full = ids::mainStaticSlots::get_MassId(p.main());
        // Called twice to show that refusals do not add up: neither the counter nor the number of
        // living pieces moves.
        handOver();
        handOver();
        EXPECT_EQ(ids::mainStaticSlots::get_MassId(p.main()), full) << "a full vessel registers nothing";
        EXPECT_EQ(p.living().size(), ::lab::pieces::kHandOverRoom);
        // Only the flag is cleared and the piece keeps its key, which shows that the limit counts
        // living pieces and not registered ones.
        ids::MassSlots::set_Life(object(p.registered(2)), false);
        handOver();
        // The first call takes the free place and this one must be refused again, so the counter
        // rises by one, not two.
        handOver();
        EXPECT_EQ(ids::mainStaticSlots::get_MassId(p.main()), full + 1) << "the iron died: room for one";
        EXPECT_TRUE(ids::MassSlots::get_Life(object(p.registered(full + 1))));
        EXPECT_EQ(p.living().size(), ::lab::pieces::kHandOverRoom);
    }), "");
}

TEST(VesselOperations, TakingASolidOrAGasFromTheShelf)
{
    EXPECT_EQ(withPieces(0, [](Pieces& p, const std::vector<OxmObject*>&) {
        Atom item = qorex::script::construct(p.env, script::blockClass(p.env, ids::classes::Reagent::names::self)->atom(), {p.chem("Fe")->atom()});
        p.call(sceneSession().stage()->atom(), "addChild", {item});
        // The item is put on the stage and set up before its artwork is measured below.
        p.call(item, "init");
        p.at(object(item), 150, 250);
        const double width = p.number(script::getNamed(p.env, item, "que0"), "width");
        // A width of 0 would let the later comparison with the piece's side pass without showing
        // anything.
        ASSERT_GT(width, 0);

        // Taken with a tap: above everything, following the finger.
        OxmObject* m = object(p.mainCall("createMass", {item, qorex::kTrueAtom}));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(object(p.registered(2)), m);
        EXPECT_EQ(script::getNamed(p.env, m->atom(), "parent"), layer(p, "TempMassPlace"));
        EXPECT_EQ(p.number(m->atom(), "x"), 150);
        EXPECT_EQ(p.number(m->atom(), "y"), 250);
        EXPECT_TRUE(ids::MassSlots::get_isDragging(m));
        // The body exists but is switched off while the piece is dragged, so the physics does not
        // pull it away from the finger.
        EXPECT_FALSE(qorex::script::toBoolean(p.env, p.call(p.body(m), "IsActive")));
        // The piece takes its side from the width of the item's artwork on the shelf.
        EXPECT_EQ(ids::MassSlots::get_uw(m), width);
        EXPECT_EQ(ids::MassSlots::get_chem(m), p.chem("Fe"));
        EXPECT_EQ(script::utf8(ids::MassSlots::get_headName(m)), "Solid");
        EXPECT_TRUE(ids::MassSlots::get_Life(m));
        // Put down into the vessel's layer.
        p.mainCall("distempMass");
        EXPECT_EQ(script::getNamed(p.env, m->atom(), "parent"), layer(p, "MassPlace"));
        // Without the tap it goes straight there.
        OxmObject* second = object(p.mainCall("createMass", {item, qorex::kFalseAtom}));
        EXPECT_EQ(script::getNamed(p.env, second->atom(), "parent"), layer(p, "MassPlace"));
        // Pieces from the shelf take their numbers from the same rising count as the others, so
        // the second is 3.
        EXPECT_EQ(object(p.registered(3)), second);

        // A gas leaves its artwork where the item is.
        p.mainCall("createGas", {item});
        Atom places = layer(p, "ReagentPlace");
        // Must be exactly one, since the child at index 0 is then read as the gas.
        ASSERT_EQ(children(p, places), 1);
        Atom gas = p.call(places, "getChildAt", {p.n(0)});
        EXPECT_EQ(p.number(gas, "x"), 150);
        EXPECT_EQ(p.number(gas, "y"), 250);
        // A liquid's dragged reagent needs its class; without it in the
        // program nothing is taken.
        if (!qorex::isObjectAtom(script::optionalDefinition(p.env, "com.zent.ui.main.LiquidReagent"))) {
            EXPECT_EQ(p.mainCall("createLiquid", {item}), qorex::kNullObjectAtom);
            // The one child is still the gas artwork from above, so the refused liquid left
            // nothing behind.
            EXPECT_EQ(children(p, places), 1);
        }
    }), "");
}

void movePointer(double x, double y)
{
    coreplayer::InputLine line;
    // Rounded up, so the event is not dated before the session's present time.
    line.timeMs = int64_t(std::ceil(sceneSession().nowMs()));
    line.word = "mouse";
    // The coordinates are passed as text and cut to whole numbers.
    line.args = {"1", std::to_string(int(x)), std::to_string(int(y))};
    // An empty text means that the line was accepted.
    ASSERT_EQ(sceneSession().replay(line), "");
}

TEST(VesselOperations, ThePointerChoosesBetweenTheLiquidAndTheGas)
{
    // 100 g of water drawn by its own frames, and a gas of chlorine.
    ASSERT_EQ(withPieces(0, [](Pieces& p, const std::vector<OxmObject*>&) {
        // The lid, the filter and the blender as the liquid reads them.
        ids::mainStaticSlots::set_MainCap(p.main(), qorex::script::newObject(p.env, {p.text("isLock"), qorex::kFalseAtom}));
        ids::mainStaticSlots::set_MainFilter(p.main(), qorex::script::newObject(p.env, {p.text("isLock"), qorex::kFalseAtom}));
        ids::mainStaticSlots::set_MainBlender(p.main(), qorex::script::newObject(p.env, {p.text("isOpen"), qorex::kFalseAtom}));
        OxmObject* gas = object(qorex::script::construct(p.env, script::blockClass(p.env, ids::classes::Gas::names::self)->atom()));
        ids::mainStaticSlots::set_MainGas(p.main(), gas->atom());
        p.call(sceneSession().stage()->atom(), "addChild", {gas->atom()});
        p.call(gas->atom(), "init");
        // Comes after init, so the chlorine is added to a gas that is already set up. The objects
        // are then reached through main's slots, which keep them for the later runs.
        p.call(gas->atom(), "addGas", {p.chem("Cl2")->atom(), p.n(500)});
        OxmObject* liquid = object(qorex::script::construct(p.env, script::blockClass(p.env, ids::classes::Liquid::names::self)->atom()));
        ids::mainStaticSlots::set_MainLiquid(p.main(), liquid->atom());
        p.call(sceneSession().stage()->atom(), "addChild", {liquid->atom()});
        ids::LiquidBodies::init(p.env, liquid);
        p.call(liquid->atom(), "addVolume", {p.n(100), p.chem("H2O")->atom(), p.n(25)});
    }), "");
    // Static, so the frame numbers go on rising when the test is repeated in one process and no
    // number is given to the session twice.
    static int frame = 5000;
    // The frames draw the liquid, and without a drawn area the pointer would have nothing to be
    // inside of.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(sceneSession().tick(++frame));
    // At x 320, a y of 1000 lies within the liquid and 100 lies above it, in the gas.
    const struct {
        double y;
        bool inLiquid;
    } cases[] = {{1000, true}, {100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        movePointer(320, c.y);
        // Each run has its own environment, so the liquid and the gas are fetched again from
        // main's slots and not carried over from the setup.
        EXPECT_EQ(sceneSession().run([&](qorex::script::Env env) {
            Pieces p {env, qorex::kNullObjectAtom};
            Atom liquid = ids::mainStaticSlots::get_MainLiquid(p.main());
            Atom gas = ids::mainStaticSlots::get_MainGas(p.main());
            Atom water = script::getIndexed(p.env, script::getNamed(p.env, liquid, "chemList"), 0u);
            Atom gases = script::getNamed(p.env, gas, "chemList");
            // The chlorine was added last, so it is read from the end of the list, whatever gases
            // stand before it.
            Atom chlorine = script::getIndexed(p.env, gases, script::arrayLength(p.env, gases) - 1);
            // Both temperatures are taken before either call, so heat from the previous case does
            // not count in this one.
            const double water0 = p.numberOf(p.call(water, "getTemp")), chlorine0 = p.numberOf(p.call(chlorine, "getTemp"));
            // Both calls are made in each case and the pointer decides which one takes effect.
            p.mainCall("heatLiquid", {p.n(1)});
            p.mainCall("heatGas", {p.n(0.001)});
            // Compares two truth values, so it fails both when the water under the pointer stays
            // cold and when it warms with the pointer elsewhere.
            EXPECT_EQ(p.numberOf(p.call(water, "getTemp")) > water0, c.inLiquid);
            EXPECT_EQ(p.numberOf(p.call(chlorine, "getTemp")) > chlorine0, !c.inLiquid);
        }), "");
    }
    EXPECT_EQ(sceneSession().run([&](qorex::script::Env env) {
        Pieces p {env, qorex::kNullObjectAtom};
        // Taken off the stage before the slots are cleared, because the slots are where the two
        // objects are found. Left in place, they would still be there for tests that share the
        // session.
        p.call(sceneSession().stage()->atom(), "removeChild", {ids::mainStaticSlots::get_MainLiquid(p.main())});
        p.call(sceneSession().stage()->atom(), "removeChild", {ids::mainStaticSlots::get_MainGas(p.main())});
        ids::mainStaticSlots::set_MainLiquid(p.main(), qorex::kNullObjectAtom);
        ids::mainStaticSlots::set_MainGas(p.main(), qorex::kNullObjectAtom);
        ids::mainStaticSlots::set_MainCap(p.main(), qorex::kNullObjectAtom);
        ids::mainStaticSlots::set_MainFilter(p.main(), qorex::kNullObjectAtom);
    }), "");
}

} // namespace
} // namespace lab::test
