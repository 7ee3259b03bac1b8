// AverageColor on the typed layer: the liquid's and the gas's colour and
// opacity mixed from their components, and the two-colour blend in hue,
// saturation and brightness.

#include "scriptblocks/lab/classes/AverageColor.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/ConvertColor.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/pHer.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;
using ::lab::script::blockClass;
using ::lab::script::notNull;

constinit Literal kIsSolute {"isSolute"};
constinit Literal kChem {"chem"};
constinit Literal kGetMass {"getMass"};
constinit Literal kGetTemp {"getTemp"};
constinit Literal kGetWater {"getWater"};
constinit Literal kIsAquaRegia {"isAquaRegia"};
constinit Literal kIsOpen {"isOpen"};
constinit Literal kR {"r"};
constinit Literal kG {"g"};
constinit Literal kB {"b"};
constinit Literal kH {"h"};
constinit Literal kS {"s"};

constexpr double kLitmusWeight = 30;
constexpr double kSoluteWeight = 10;

struct Rgb {
    double r, g, b;
};

ClassClosure* convert(Env env) { return blockClass(env, classes::ConvertColor::names::self); }
ClassClosure* registry(Env env) { return blockClass(env, classes::main::names::self); }

// A colour value split into its three parts (the value taken as an integer).
Rgb split(Env env, double colour)
{
    Atom parts = ConvertColorBodies::static_HexToRGB(env, convert(env), script::toUint32(env, script::toAtom(env, colour)));
    return {script::toNumber(env, script::getProperty(env, parts, kR)), script::toNumber(env, script::getProperty(env, parts, kG)),
            script::toNumber(env, script::getProperty(env, parts, kB))};
}

double packed(Env env, double r, double g, double b)
{
    auto whole = [&](double v) { return script::toInt32(env, script::toAtom(env, v)); };
    return ConvertColorBodies::static_RGBToHex(env, convert(env), whole(r), whole(g), whole(b));
}

// One liquid component as the mixing reads it.
struct Component {
    OxmObject* chem;
    bool solute;
    double mass;
    double temp;
};

Component read(Env env, Atom entry)
{
    const bool solute = script::toBoolean(env, script::callProperty(env, entry, kIsSolute));
    OxmObject* chem = notNull(env, atomPointer<OxmObject>(script::getProperty(env, entry, kChem)));
    return {chem, solute, script::toNumber(env, script::callProperty(env, entry, kGetMass)),
            script::toNumber(env, script::callProperty(env, entry, kGetTemp))};
}

double ownColour(Env env, const Component& c)
{
    return c.solute ? ChemBodies::getSolColor(env, c.chem) : ChemBodies::getColor(env, c.chem, c.temp);
}

double ownAlpha(Env env, const Component& c)
{
    return c.solute ? ChemBodies::getSolAlpha(env, c.chem) : ChemBodies::getAlpha(env, c.chem, c.temp);
}

bool isLitmus(const Component& c) { return c.solute && ::lab::script::utf8(ChemSlots::get_CName(c.chem)) == "Litmus"; }

double liquidPh(Env env) { return pHerBodies::static_getPh(env, blockClass(env, classes::pHer::names::self)); }

// The indicator's colour: red below pH 4, blue above 8, purple between.
double litmusColour(double ph) { return ph < 4 ? 16711680 : ph > 8 ? 255 : 10040268; }

// Ten times the share of a solute that the liquid's water can dissolve; 1 without water and for the rest.
double soluteWeight(Env env, const Component& c)
{
    if (!c.solute)
        return 1;
    Atom water = script::callProperty(env, mainStaticSlots::get_MainLiquid(registry(env)), kGetWater);
    if (isNullOrUndefinedAtom(water))
        return 1;
    const double waterMass = script::toNumber(env, script::callProperty(env, water, kGetMass));
    return kSoluteWeight * c.mass / (waterMass / 100 * ChemSlots::get_Solubility(c.chem));
}

template<class Body>
void forEachEntry(Env env, OxmObject* list, Body body)
{
    Atom array = atomOrNull(list);
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, array); ++i)
        body(::lab::script::getIndexed(env, array, i));
}

} // namespace

double AverageColorBodies::static_CalcColor(Env env, ClassClosure*, OxmObject* components)
{
    double R = 0, G = 0, B = 0, W = 0;
    forEachEntry(env, components, [&](Atom entry) {
        Component c = read(env, entry);
        if (isLitmus(c)) {
            Rgb p = split(env, litmusColour(liquidPh(env)));
            R += kLitmusWeight * p.r * c.mass;
            G += kLitmusWeight * p.g * c.mass;
            B += kLitmusWeight * p.b * c.mass;
            W += kLitmusWeight * c.mass;
            return;
        }
        if (ownAlpha(env, c) == 0)   // a NaN opacity is not skipped
            return;
        Rgb p = split(env, ownColour(env, c));
        const double f = soluteWeight(env, c);
        R += f * (p.r * c.mass);
        G += f * (p.g * c.mass);
        B += f * (p.b * c.mass);
        W += f * c.mass;
    });
    if (script::toBoolean(env, script::callProperty(env, mainStaticSlots::get_MainLiquid(registry(env)), kIsAquaRegia))) {
        R += 24000;
        G += 23000;
        B += 1000;
        W += 100;
    }
    return packed(env, R / W, G / W, B / W);
}

double AverageColorBodies::static_CalcAlpha(Env env, ClassClosure*, OxmObject* components)
{
    double A = 0, W = 0;
    forEachEntry(env, components, [&](Atom entry) {
        Component c = read(env, entry);
        if (isLitmus(c)) {
            const double ph = liquidPh(env);
            if (ph >= 4 && ph <= 8)
                return;
            A += kLitmusWeight * c.mass;
            W += kLitmusWeight * c.mass;
            return;
        }
        const double a = ownAlpha(env, c);
        if (!(a > 0))
            return;
        const double f = soluteWeight(env, c);
        A += f * (a * c.mass);
        W += f * c.mass;
    });
    const double a = A / W;
    if (a > 0.3 && a < 0.8) {
        Atom blender = mainStaticSlots::get_MainBlender(registry(env));
        if (script::toBoolean(env, script::getProperty(env, blender, kIsOpen)))
            return 0.8;
    }
    return a;
}

double AverageColorBodies::static_CalcColorGas(Env env, ClassClosure*, OxmObject* components)
{
    double R = 0, G = 0, B = 0, W = 0;
    forEachEntry(env, components, [&](Atom entry) {
        OxmObject* chem = notNull(env, atomPointer<OxmObject>(script::getProperty(env, entry, kChem)));
        const double temp = script::toNumber(env, script::callProperty(env, entry, kGetTemp));
        if (ChemBodies::getAlpha(env, chem, temp) == 0)
            return;
        const double m = script::toNumber(env, script::callProperty(env, entry, kGetMass));
        Rgb p = split(env, ChemBodies::getColor(env, chem, temp));
        R += p.r * m;
        G += p.g * m;
        B += p.b * m;
        W += m;
    });
    return packed(env, R / W, G / W, B / W);
}

double AverageColorBodies::static_CalcAlphaGas(Env env, ClassClosure*, OxmObject* components)
{
    double A = 0, W = 0;
    forEachEntry(env, components, [&](Atom entry) {
        OxmObject* chem = notNull(env, atomPointer<OxmObject>(script::getProperty(env, entry, kChem)));
        const double a = ChemBodies::getAlpha(env, chem, script::toNumber(env, script::callProperty(env, entry, kGetTemp)));
        if (!(a > 0))
            return;
        const double m = script::toNumber(env, script::callProperty(env, entry, kGetMass));
        A += a * m;
        W += m;
    });
    return W == 0 ? 0 : A / W;
}

uint32_t AverageColorBodies::static_averageHsb(Env env, ClassClosure*, int32_t h1, int32_t s1, int32_t b1, int32_t h2, int32_t s2, int32_t b2)
{
    auto whole = [&](double v) { return script::toInt32(env, script::toAtom(env, v)); };
    // 1. Reds near 0 degrees wrap to 360 when the other hue lies past 179.
    if (h1 < 19 && s1 != 0 && h2 > 179)
        h1 = 360;
    if (h2 < 19 && s2 != 0 && h1 > 179)
        h2 = 360;
    // 2. Hue and saturation.
    int32_t h = 0, s = 0;
    if (s1 != 0 && s2 != 0) {
        h = whole((double(h1) + h2) * 0.5);
        s = whole((double(s1) + s2) * 0.5);
    } else if (s1 != 0 || s2 != 0) {
        s = whole((double(s1) + s2) * 0.5);
        h = h1 != 0 ? h1 : h2;
    }
    // 3. Brightness, then back to a colour value.
    const int32_t b = whole((double(b1) + b2) * 0.5);
    Atom rgb = ConvertColorBodies::static_HSBToRGB(env, convert(env), h, s, b);
    auto part = [&](const Literal& name) { return script::toInt32(env, script::getProperty(env, rgb, name)); };
    return ConvertColorBodies::static_RGBToHex(env, convert(env), part(kR), part(kG), part(kB));
}

uint32_t AverageColorBodies::static_averageRgb(Env env, ClassClosure* self, int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2)
{
    Atom first = ConvertColorBodies::static_RGBToHSB(env, convert(env), r1, g1, b1);
    Atom second = ConvertColorBodies::static_RGBToHSB(env, convert(env), r2, g2, b2);
    auto part = [&](Atom hsb, const Literal& name) { return script::toInt32(env, script::getProperty(env, hsb, name)); };
    return static_averageHsb(env, self, part(first, kH), part(first, kS), part(first, kB), part(second, kH), part(second, kS), part(second, kB));
}

uint32_t AverageColorBodies::static_averageHex(Env env, ClassClosure* self, uint32_t c1, uint32_t c2)
{
    Rgb a = split(env, c1);
    Rgb b = split(env, c2);
    return static_averageRgb(env, self, int32_t(a.r), int32_t(a.g), int32_t(a.b), int32_t(b.r), int32_t(b.g), int32_t(b.b));
}

} // namespace qorex::scriptblocks::lab
