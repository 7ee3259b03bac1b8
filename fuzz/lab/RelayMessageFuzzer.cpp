// Arbitrary bytes as one message the relay delivers from the paired device,
// taken by the pairing's receiver (ZivUru.Proceed) in a fresh vessel of the
// scene movie (the catalogue installed, no liquid column): "transfer^" hands
// a piece over, the rest pair, unpair or stop a pour. What the message
// leaves is sound: at most one new living piece, and every living piece of
// a chemical the catalogue knows, a size the checks let through, a finite
// mass above 0 and a temperature the lab can have, its body in a finite place, still
// so after a few steps of the physics world. (A piece's own frame, where it
// reacts with the rest of the vessel, needs the whole vessel: the
// reactions' tests hold it.) Anything else (a crash, a hang, a raised
// error) is a fault.

#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/ZivUru.h"

#include "fuzz/support/FuzzCheck.h"
#include "lab/model/pieces/PieceChecks.h"
#include "tests/lab/model/PieceHarness.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace ids = qorex::scriptblocks::lab;

constexpr int kSteps = 3;

void checkPiece(lab::test::Pieces& p, qorex::OxmObject* piece)
{
    qorex::OxmObject* chem = ids::MassSlots::get_chem(piece);
    qorex::ClassClosure* database = lab::script::blockClass(p.env, ids::classes::Database::names::self);
    fuzz::fuzzCheck(chem && ids::DatabaseBodies::static_GetChem(p.env, database, ids::MassSlots::get_reagentName(piece)) == chem);
    const double size = ids::MassSlots::get_uw(piece);
    const double largest = ids::WindowBodies::static_getWidth(p.env, lab::script::blockClass(p.env, ids::classes::Window::names::self), 100);
    fuzz::fuzzCheck(size >= lab::pieces::kSmallestPieceSize && size <= largest);
    const double mass = p.numberOf(p.call(piece->atom(), "getMass"));
    fuzz::fuzzCheck(std::isfinite(mass) && mass > 0 && !lab::pieces::temperatureRefusal(ids::MassSlots::get_temp(piece)));
    fuzz::fuzzCheck(std::isfinite(p.number(piece->atom(), "x")) && std::isfinite(p.number(piece->atom(), "y")));
    // Its body in the physics world, where the world's steps move it.
    fuzz::fuzzCheck(qorex::isObjectAtom(p.body(piece)));
    const qorex::Atom at = p.call(p.body(piece), "GetPosition");
    fuzz::fuzzCheck(std::isfinite(p.number(at, "x")) && std::isfinite(p.number(at, "y")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 12))
        return 0;
    const std::string message(reinterpret_cast<const char*>(data), size);
    const std::string raised = lab::test::withPieces(0, [&](lab::test::Pieces& p, const std::vector<qorex::OxmObject*>&) {
        qorex::ClassClosure* pairing = lab::script::blockClass(p.env, ids::classes::ZivUru::names::self);
        ids::ZivUruStaticSlots::set_isMute(pairing, false);
        const size_t before = p.living().size();
        const uint32_t lastId = ids::mainStaticSlots::get_MassId(p.main());
        ids::ZivUruBodies::static_Proceed(p.env, pairing, lab::script::newText(p.env, message));
        const std::vector<qorex::OxmObject*> living = p.living();
        fuzz::fuzzCheck(living.size() <= before + 1 && ids::mainStaticSlots::get_MassId(p.main()) <= lastId + 1);
        for (qorex::OxmObject* piece : living)
            checkPiece(p, piece);
        for (int step = 0; step < kSteps; ++step)
            p.call(p.solid, "Update");
        for (qorex::OxmObject* piece : p.living())
            checkPiece(p, piece);
        p.mainCall("removeAllMass");
        ids::ZivUruStaticSlots::set_isPaired(pairing, false);
        ids::ZivUruStaticSlots::set_lastE(pairing, 0);
    });
    fuzz::fuzzCheck(raised.empty());
    return 0;
}
