// Arbitrary bytes as the lab's saved vessel, read back by Saver.Load into a
// fresh vessel of the scene movie (the catalogue installed, an empty
// liquid column): up to two NULs split the input into the liquid's
// records, the pieces' records and the pieces' looks, each a list of lines.
// The load keeps what it can and skips the rest with a trace line; what it
// restores is sound: no more pieces than records, each living piece of a
// finite mass above 0, a temperature the lab can have and a finite place, no more liquid
// components than records, each of a finite mass and such a temperature. Anything
// else (a crash, a hang, a raised error) is a fault.

#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Saver.h"
#include "scriptblocks/lab/ids/SaverIds.h"

#include "fuzz/support/FuzzCheck.h"
#include "lab/model/pieces/PieceChecks.h"
#include "tests/lab/model/PieceHarness.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;

std::vector<std::string> lines(std::string_view text)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        out.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

Atom listOf(lab::test::Pieces& p, const std::vector<std::string>& records)
{
    Atom array = qorex::script::newArray(p.env);
    for (const std::string& record : records)
        lab::script::push(p.env, array, lab::script::textAtom(p.env, record));
    return array;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 12))
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t first = text.find('\0');
    const size_t second = first == std::string_view::npos ? first : text.find('\0', first + 1);
    const std::vector<std::string> liquids = lines(text.substr(0, first));
    const std::vector<std::string> pieces = first == std::string_view::npos ? std::vector<std::string>()
                                                                              : lines(text.substr(first + 1, second - first - 1));
    const std::vector<std::string> looks = second == std::string_view::npos ? std::vector<std::string>() : lines(text.substr(second + 1));
    const std::string raised = lab::test::withPieces(0, [&](lab::test::Pieces& p, const std::vector<qorex::OxmObject*>&) {
        qorex::ClassClosure* saver = lab::script::blockClass(p.env, ids::classes::Saver::names::self);
        qorex::OxmObject* shared = ids::SaverStaticSlots::get_SaveObject(saver);
        fuzz::fuzzCheck(shared != nullptr);
        Atom liquid = qorex::script::construct(p.env, lab::script::blockClass(p.env, ids::classes::Liquid::names::self)->atom());
        ids::mainStaticSlots::set_MainLiquid(p.main(), liquid);
        Atom stored = lab::script::getNamed(p.env, shared->atom(), "data");
        qorex::script::setProperty(p.env, stored, qorex::script::Literal {"aqliquid"}, listOf(p, liquids));
        qorex::script::setProperty(p.env, stored, qorex::script::Literal {"amass"}, listOf(p, pieces));
        qorex::script::setProperty(p.env, stored, qorex::script::Literal {"amasslook"}, listOf(p, looks));
        const bool restored = ids::SaverStaticSlots::get_restored(saver);
        ids::SaverBodies::static_Load(p.env, saver);
        ids::SaverStaticSlots::set_restored(saver, restored);
        const std::vector<qorex::OxmObject*> living = p.living();
        fuzz::fuzzCheck(living.size() <= pieces.size());
        for (qorex::OxmObject* piece : living) {
            const double mass = p.numberOf(p.call(piece->atom(), "getMass"));
            fuzz::fuzzCheck(std::isfinite(mass) && mass > 0 && !lab::pieces::temperatureRefusal(ids::MassSlots::get_temp(piece)));
            fuzz::fuzzCheck(std::isfinite(p.number(piece->atom(), "x")) && std::isfinite(p.number(piece->atom(), "y")));
        }
        const Atom components = qorex::atomOrNull(ids::LiquidSlots::get_chemList(qorex::atomPointer<qorex::OxmObject>(liquid)));
        const uint32_t count = lab::script::arrayLength(p.env, components);
        fuzz::fuzzCheck(count <= liquids.size());
        for (uint32_t i = 0; i < count; ++i) {
            Atom part = lab::script::getIndexed(p.env, components, i);
            fuzz::fuzzCheck(std::isfinite(p.number(part, "mass")) && !lab::pieces::temperatureRefusal(p.number(part, "temp")));
        }
        p.mainCall("removeAllMass");
        ids::mainStaticSlots::set_MainLiquid(p.main(), qorex::kNullObjectAtom);
    });
    fuzz::fuzzCheck(raised.empty());
    return 0;
}
