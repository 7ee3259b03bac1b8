// AverageColor on the typed layer: the liquid's and the gas's components
// read as the chemistry model's colour samples and mixed by it, and the
// two-colour blend in hue, saturation and brightness.

#include "scriptblocks/lab/classes/AverageColor.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/ConvertColor.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/pHer.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/chemistry/ColourMix.h"
#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <array>
#include <vector>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::notNull;
using script::Env;
using script::Literal;
namespace chemistry = ::lab::chemistry;

constinit Literal kR {"r"};
constinit Literal kG {"g"};
constinit Literal kB {"b"};
constinit Literal kH {"h"};
constinit Literal kS {"s"};

ClassClosure* convert(Env env) { return blockClass(env, classes::ConvertColor::names::self); }
ClassClosure* registry(Env env) { return blockClass(env, classes::main::names::self); }

// A colour value as a 24-bit colour (the value taken as an integer).
uint32_t colourOf(Env env, double colour) { return script::toUint32(env, script::toAtom(env, colour)); }

// One liquid component as the mixing reads it.
struct Component {
    OxmObject* chem;
    bool solute;
    double mass;
    double temp;
};

Component read(Env env, Atom entry)
{
    const bool solute = script::toBoolean(env, script::callProperty(env, entry, called::isSolute));
    OxmObject* chem = notNull(env, atomPointer<OxmObject>(script::getProperty(env, entry, called::chem)));
    return {chem, solute, script::toNumber(env, script::callProperty(env, entry, called::getMass)),
        script::toNumber(env, script::callProperty(env, entry, called::getTemp))};
}

bool isLitmus(const Component& c) { return c.solute && ::lab::script::utf8(ChemSlots::get_CName(c.chem)) == "Litmus"; }

double liquidPh(Env env) { return pHerBodies::static_getPh(env, blockClass(env, classes::pHer::names::self)); }

// The solute weight (the model's) when the liquid's water is there; 1 without water and for the rest.
double weightOf(Env env, const Component& c)
{
    if (!c.solute)
        return 1;
    Atom water = script::callProperty(env, mainStaticSlots::get_MainLiquid(registry(env)), called::getWater);
    if (isNullOrUndefinedAtom(water))
        return 1;
    const double waterMass = script::toNumber(env, script::callProperty(env, water, called::getMass));
    return chemistry::soluteWeight(c.mass, waterMass, ChemSlots::get_Solubility(c.chem));
}

template<class Body>
void forEachEntry(Env env, OxmObject* list, Body body)
{
    Atom array = atomOrNull(list);
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, array); ++i)
        body(::lab::script::getIndexed(env, array, i));
}

// The liquid's components as samples: the litmus with the colour and the
// opacity of the liquid's pH, another component with its own (a solute
// with its dissolved ones) and its weight.
std::vector<chemistry::ColourSample> liquidSamples(Env env, OxmObject* components)
{
    std::vector<chemistry::ColourSample> samples;
    forEachEntry(env, components, [&](Atom entry) {
        Component c = read(env, entry);
        if (isLitmus(c)) {
            const double ph = liquidPh(env);
            samples.push_back({chemistry::indicatorColour(ph), chemistry::indicatorAlpha(ph), c.mass, chemistry::kIndicatorWeight, true});
            return;
        }
        const double alpha = c.solute ? ChemBodies::getSolAlpha(env, c.chem) : ChemBodies::getAlpha(env, c.chem, c.temp);
        const double colour = c.solute ? ChemBodies::getSolColor(env, c.chem) : ChemBodies::getColor(env, c.chem, c.temp);
        samples.push_back({colourOf(env, colour), alpha, c.mass, weightOf(env, c)});
    });
    return samples;
}

std::vector<chemistry::ColourSample> gasSamples(Env env, OxmObject* components)
{
    std::vector<chemistry::ColourSample> samples;
    forEachEntry(env, components, [&](Atom entry) {
        OxmObject* chem = notNull(env, atomPointer<OxmObject>(script::getProperty(env, entry, called::chem)));
        const double temp = script::toNumber(env, script::callProperty(env, entry, called::getTemp));
        const double m = script::toNumber(env, script::callProperty(env, entry, called::getMass));
        samples.push_back({colourOf(env, ChemBodies::getColor(env, chem, temp)), ChemBodies::getAlpha(env, chem, temp), m});
    });
    return samples;
}

chemistry::Hsb hsbOf(Env env, Atom parts)
{
    auto part = [&](const Literal& name) { return script::toInt32(env, script::getProperty(env, parts, name)); };
    return {part(kH), part(kS), part(kB)};
}

} // namespace

double AverageColorBodies::static_CalcColor(Env env, ClassClosure*, OxmObject* components)
{
    const std::vector<chemistry::ColourSample> samples = liquidSamples(env, components);
    const bool aquaRegia = script::toBoolean(env, script::callProperty(env, mainStaticSlots::get_MainLiquid(registry(env)), called::isAquaRegia));
    return chemistry::liquidColour(samples, aquaRegia);
}

double AverageColorBodies::static_CalcAlpha(Env env, ClassClosure*, OxmObject* components)
{
    const double a = chemistry::liquidAlpha(liquidSamples(env, components));
    if (chemistry::blenderLightens(a)) {
        Atom blender = mainStaticSlots::get_MainBlender(registry(env));
        if (script::toBoolean(env, script::getProperty(env, blender, called::isOpen)))
            return chemistry::kBlenderAlpha;
    }
    return a;
}

double AverageColorBodies::static_CalcColorGas(Env env, ClassClosure*, OxmObject* components)
{
    return chemistry::gasColour(gasSamples(env, components));
}

double AverageColorBodies::static_CalcAlphaGas(Env env, ClassClosure*, OxmObject* components)
{
    return chemistry::gasAlpha(gasSamples(env, components));
}

uint32_t AverageColorBodies::static_averageHsb(Env env, ClassClosure*, int32_t h1, int32_t s1, int32_t b1, int32_t h2, int32_t s2, int32_t b2)
{
    const chemistry::Hsb blend = chemistry::blendHsb({h1, s1, b1}, {h2, s2, b2});
    Atom rgb = ConvertColorBodies::static_HSBToRGB(env, convert(env), blend.h, blend.s, blend.b);
    auto part = [&](const Literal& name) { return script::toInt32(env, script::getProperty(env, rgb, name)); };
    return ConvertColorBodies::static_RGBToHex(env, convert(env), part(kR), part(kG), part(kB));
}

uint32_t AverageColorBodies::static_averageRgb(Env env, ClassClosure* self, int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2)
{
    const chemistry::Hsb first = hsbOf(env, ConvertColorBodies::static_RGBToHSB(env, convert(env), r1, g1, b1));
    const chemistry::Hsb second = hsbOf(env, ConvertColorBodies::static_RGBToHSB(env, convert(env), r2, g2, b2));
    return static_averageHsb(env, self, first.h, first.s, first.b, second.h, second.s, second.b);
}

uint32_t AverageColorBodies::static_averageHex(Env env, ClassClosure* self, uint32_t c1, uint32_t c2)
{
    auto parts = [&](uint32_t c) {
        Atom rgb = ConvertColorBodies::static_HexToRGB(env, convert(env), c);
        auto part = [&](const Literal& name) { return script::toInt32(env, script::getProperty(env, rgb, name)); };
        return std::array<int32_t, 3> {part(kR), part(kG), part(kB)};
    };
    const std::array<int32_t, 3> a = parts(c1), b = parts(c2);
    return static_averageRgb(env, self, a[0], a[1], a[2], b[0], b[1], b[2]);
}

} // namespace qorex::scriptblocks::lab
