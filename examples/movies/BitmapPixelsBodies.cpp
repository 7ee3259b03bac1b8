// BitmapPixels: the document class of the bitmap demo movies, through the
// script layer (construction and calls by name), with one console line per
// step it took.

#include "player/bitmaps/script/BitmapNatives.h"
#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/BitmapPixels.h"
#include "scriptblocks/docclass/classes/NotABitmap.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/strings/String.h"

#include <initializer_list>
#include <vector>

namespace qorex::scriptblocks::docclass {

namespace {

// Builds a bitmap through script-level construction, shows it, and on the next enterFrame changes
// it and draws the sprite into a second bitmap. instanceInit leaves the pixel object in a slot and
// registers onFrame, which reads that slot back, so construction must finish before the first
// event. Both bodies reach the player through a Script helper built anew from self, and what
// passes from one to the other lives in the object's slots.
constexpr uint32_t kBlue = 0xff0000ff;
constexpr uint32_t kStageColour = 0xff336699;

struct Script {
    // Keeps borrowed pointers for the length of one body. make and call share one argument layout:
    // argv[0] is the class or receiver, the real arguments follow, and the count passed leaves
    // argv[0] out. Constructing a Bitmap from { pixels } thus passes count 1 with two entries in
    // argv.
    OxmObject* self;
    coreplayer::PlayerOxmCore* core;
    coreplayer::PlayerToplevel* top;

    Multiname name(const char* text) const
    {
        return Multiname(core->namespaces().getPublicNamespace(kMaxApiVersion), core->strings().internStringLatin1(text));
    }
    Atom make(const char* className, std::initializer_list<Atom> args) const
    {
        ClassClosure* cls = top->getClassForTypeName(top->currentDomainEnv(), core->strings().newStringUTF8(className));
        std::vector<Atom> argv { cls->atom() };
        argv.insert(argv.end(), args.begin(), args.end());
        return cls->construct(int32_t(args.size()), argv.data());
    }
    // The object must be an atom that holds an OxmObject, because it is unwrapped to one for the
    // binding lookup, while the atom itself goes in as the receiver.
    Atom call(Atom object, const char* method, std::initializer_list<Atom> args) const
    {
        std::vector<Atom> argv { object };
        argv.insert(argv.end(), args.begin(), args.end());
        return callPropertyByBinding(atomPointer<OxmObject>(object), name(method), int32_t(args.size()), argv.data());
    }
    Atom get(Atom object, const char* property) const { return getPropertyByBinding(atomPointer<OxmObject>(object), name(property)); }
    void set(Atom object, const char* property, Atom value) const
    {
        setPropertyByBinding(atomPointer<OxmObject>(object), name(property), value);
    }
    // Taking a double lets colours such as 0xff0000ff (4278190335) through, which exceed the
    // int32_t maximum of 2147483647.
    Atom num(double v) const { return core->doubleToAtom(v); }
};

Script scriptOf(OxmObject* self)
{
    auto* root = coreplayer::DisplayObject::cast(self);
    return Script { self, root->playerCore(), root->playerToplevel() };
}

}

void BitmapPixelsBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    Script s = scriptOf(self);
    Atom pixels = s.make("zolvo.display.BitmapData", { s.num(20), s.num(20), kFalseAtom, s.num(kBlue) });
    // onFrame changes this same object later, so it has to be kept here and not only inside the
    // Bitmap.
    BitmapPixelsSlots::set_pixels(self, atomPointer<OxmObject>(pixels));
    Atom shown = s.make("zolvo.display.Bitmap", { pixels });
    s.set(shown, "x", s.num(10));
    s.set(shown, "y", s.num(10));
    s.call(self->atom(), "addChild", { shown });
    Atom listener = s.top->getPublicProperty(self->atom(), s.core->strings().internStringLatin1("onFrame"));
    s.call(self->atom(), "addEventListener", { s.core->strings().newStringUTF8("enterFrame")->toAtom(), listener });
    s.core->consoleWriteLine("BitmapPixels: shown");
}

void BitmapPixelsBodies::onFrame(script::Env, OxmObject* self, OxmObject*)
{
    Script s = scriptOf(self);
    OxmObject* pixels = BitmapPixelsSlots::get_pixels(self);
    // The shown Bitmap was built on this object, so no new child is needed: with the Bitmap at
    // (10, 10), the pixel lies at (15, 15) in the sprite.
    s.call(pixels->atom(), "setPixel", { s.num(5), s.num(5), s.num(0xff0000) });
    // Makes the body run once; otherwise each further frame would add another Bitmap. The listener
    // is fetched by the same property lookup that instanceInit used to register it.
    s.call(self->atom(), "removeEventListener",
           { s.core->strings().newStringUTF8("enterFrame")->toAtom(), s.top->getPublicProperty(self->atom(), s.core->strings().internStringLatin1("onFrame")) });
    s.core->consoleWriteLine("BitmapPixels: set pixel");
    Atom drawn = s.make("zolvo.display.BitmapData", { s.num(40), s.num(30), kFalseAtom, s.num(kStageColour) });
    // The last two numbers are the translation, so sprite y 40 to 70 lands on the 30 rows of the
    // target. The first bitmap, at y 10 to 30, maps to -30 to -10.
    Atom up = s.make("zolvo.geom.Matrix", { s.num(1), s.num(0), s.num(0), s.num(1), s.num(0), s.num(-40) });
    s.call(drawn, "draw", { self->atom(), up });
    BitmapPixelsSlots::set_drawn(self, atomPointer<OxmObject>(drawn));
    // Added only after the draw, so the copy is not part of its own picture.
    Atom copy = s.make("zolvo.display.Bitmap", { drawn });
    s.set(copy, "x", s.num(60));
    s.set(copy, "y", s.num(40));
    s.call(self->atom(), "addChild", { copy });
    s.core->consoleWriteLine("BitmapPixels: drew the stage");
}

void NotABitmapBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
}

} // namespace qorex::scriptblocks::docclass
