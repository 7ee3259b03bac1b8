// The picture of a piece on the typed layer: the chemical's state chooses
// the frame of ImageColor and scales the size, its colour tints the shape
// (on the liquid frames only the child "body", which also takes the
// liquid's transparency), and copies take over another picture's frame,
// size and rotation but never its colour.

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Color.h"
#include "scriptblocks/lab/classes/Macro.h"
#include "scriptblocks/lab/classes/Material.h"
#include "scriptblocks/lab/classes/State.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/ColorTransformIds.h"

#include "lab/model/pieces/MaterialDress.h"
#include "lab/model/pieces/PictureFrames.h"
#include "lab/model/support/LabScript.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::notNull;
using script::Env;
using script::Literal;
namespace frames = ::lab::pieces::frames;
using names = classes::Material::names;

using namespace ::lab::script::display;

enum class Kind { Liquid,
    Solid,
    Gas,
    Other };

// Matches the text of the chemical's type exactly, including case. Text that fits none of the
// three names gives Other, which is not an error: dress() then keeps the frame and size as they
// are, and the alpha and tint code treats the piece like a solid.
Kind kindOf(Env env, OxmObject* chem)
{
    const std::string type = ::lab::script::utf8(ChemSlots::get_Type(notNull(env, chem)));
    if (type == "Liquid")
        return Kind::Liquid;
    if (type == "Solid")
        return Kind::Solid;
    if (type == "Gas")
        return Kind::Gas;
    return Kind::Other;
}

Atom number(Env env, double value) { return script::toAtom(env, value); }

// The shape clip. A picture placed inside another clip's timeline gets the
// field when its child's object is made, which can come after the owner's
// constructor has run: the child is then taken by its name.
Atom imageColor(Env env, OxmObject* self)
{
    if (OxmObject* shape = MaterialSlots::get_ImageColor(self))
        return shape->atom();
    Atom child = script::callProperty(env, self->atom(), called::getChildByName, {::lab::script::textAtom(env, "ImageColor")});
    // A result that is not an object leaves the field as it was, so notNull() below judges the
    // field itself and not the lookup. Once stored, the child is found by the first test on later
    // calls.
    if (isObjectAtom(child))
        MaterialSlots::set_ImageColor(self, atomPointer<OxmObject>(child));
    return notNull(env, atomOrNull(MaterialSlots::get_ImageColor(self)));
}

// The liquid itself on ImageColor's liquid frames.
Atom liquidBody(Env env, OxmObject* self) { return notNull(env, script::getProperty(env, imageColor(env, self), called::body)); }

void showFrame(Env env, OxmObject* self, double frame) { script::callProperty(env, imageColor(env, self), called::gotoAndStop, {number(env, frame)}); }

// ImageColor at 'size' pixels high, keeping the shape's proportions.
void sizeShape(Env env, OxmObject* self, double size)
{
    Atom shape = imageColor(env, self);
    script::setProperty(env, shape, kHeight, number(env, size));
    // Height has to be set first: the player turns it into a new scaleY, which is then copied
    // across. A shape naturally 50 high, asked for 100, gets scaleY 2 and so scaleX 2. Reading
    // scaleY before the height would copy the old scale.
    script::setProperty(env, shape, kScaleX, script::getProperty(env, shape, kScaleY));
}

void setTransform(Env env, Atom clip, Atom colorTransform)
{
    script::setProperty(env, script::getProperty(env, clip, called::transform), called::colorTransform, colorTransform);
}

double roomTemperature(Env env) { return MacroStaticSlots::get_TEMP(blockClass(env, classes::Macro::names::self)); }

double random(Env env) { return static_cast<MathClass*>(env.toplevel()->getBuiltinClass(BuiltinClassId::Math))->random(); }

// True exactly when dress() would reach its lumpFrame() branch, the one place where a random draw
// matters. The two tests must stay in step, or a lump would be given the fixed draw 0.
bool lumpDrawn(Env env, OxmObject* chem)
{
    if (kindOf(env, chem) != Kind::Solid)
        return false;
    ClassClosure* state = blockClass(env, classes::State::names::self);
    return !StateBodies::static_IsMetal(env, state, chem) && !StateBodies::static_IsNonMetal(env, state, chem);
}

// The order matters: the frame is shown first, because semiSet() measures the shape and, for a
// liquid, looks up a child that belongs to the liquid frames. The size factor depends on the
// state: a size of 20 becomes 28 for a liquid, 24 for a lump and 60 for a gas, while metals and
// non-metals stay at 20.
void dress(Env env, OxmObject* picture, OxmObject* chem, double size, double rotation, bool forLibrary, double lumpDraw)
{
    switch (kindOf(env, chem)) {
    case Kind::Liquid:
        showFrame(env, picture, forLibrary ? frames::kLibraryLiquid : frames::kVesselLiquid);
        size *= 1.4;
        break;
    case Kind::Solid: {
        ClassClosure* state = blockClass(env, classes::State::names::self);
        if (StateBodies::static_IsMetal(env, state, chem)) {
            showFrame(env, picture, frames::kMetal);
        } else if (StateBodies::static_IsNonMetal(env, state, chem)) {
            showFrame(env, picture, frames::kNonMetal);
        } else {
            showFrame(env, picture, frames::lumpFrame(lumpDraw));
            size *= 1.2;
        }
        break;
    }
    case Kind::Gas:
        showFrame(env, picture, ChemSlots::get_Alpha3(chem) > 0 ? frames::kColouredGas : frames::kColourlessGas);
        size *= 3;
        break;
    case Kind::Other:
        break;
    }
    // The field keeps the size after the state's factor, so a liquid asked for at 20 stores 28.
    // The same value goes to semiSet(), which applies no factor of its own.
    MaterialSlots::set_maxSize(picture, size);
    MaterialSlots::set_Rotation(picture, rotation);
    script::callProperty(env, picture->atom(), names::semiSet, {chem->atom(), number(env, size), number(env, rotation)});
}

} // namespace

void MaterialBodies::Set(Env env, OxmObject* self, OxmObject* chem, double size, double rotation, bool forLibrary)
{
    // Math.random() is called for lumps alone, so dressing any other piece does not advance the
    // random sequence. The 0 passed otherwise is never read by dress().
    const double lump = lumpDrawn(env, chem) ? random(env) : 0;
    dress(env, self, chem, size, rotation, forLibrary, lump);
}

// Changes neither the frame nor the maxSize and Rotation fields, so a caller must already have put
// the picture on the frame that suits the chemical. Storing the chemical here is what lets tint()
// and distint() find it later.
void MaterialBodies::semiSet(Env env, OxmObject* self, OxmObject* chem, double size, double rotation)
{
    MaterialSlots::set_chem(self, chem);
    sizeShape(env, self, size);
    if (kindOf(env, chem) == Kind::Liquid) {
        // A positive solubility selects Alpha4, otherwise Alpha2 is used at 70 percent. With
        // Alpha4 at 0.8 the body gets 0.65; with Alpha2 at 0.5 it gets 0.35 - 0.15 = 0.2.
        const double alpha = ChemSlots::get_Solubility(chem) > 0 ? ChemSlots::get_Alpha4(chem) - 0.15 : ChemSlots::get_Alpha2(chem) * 0.7 - 0.15;
        script::setProperty(env, liquidBody(env, self), kAlpha, number(env, alpha));
    } else {
        // The whole clip turns, not just ImageColor. A liquid skips this step, so its clip keeps
        // whatever rotation it had before.
        script::setProperty(env, self->atom(), kRotation, number(env, rotation));
    }
}

void MaterialBodies::tint(Env env, OxmObject* self, OxmObject* chem, double ratio)
{
    // The colour is the picture's own chemical's; the argument decides how
    // it is applied.
    OxmObject* own = notNull(env, MaterialSlots::get_chem(self));
    const double colour = script::toNumber(env, script::callProperty(env, own->atom(), classes::Chem::names::getColor, {number(env, roomTemperature(env))}));
    const bool liquid = kindOf(env, chem) == Kind::Liquid;
    Atom color = script::construct(env, blockClass(env, classes::Color::names::self)->atom());
    // The ratio argument counts for non-liquids only; a liquid is tinted at a fixed 0.95.
    script::callProperty(env, color, classes::Color::names::setTint,
        {script::toAtom(env, script::toUint32(env, number(env, colour))), number(env, liquid ? 0.95 : ratio)});
    if (liquid) {
        Atom body = liquidBody(env, self);
        setTransform(env, body, color);
        // Alpha is set after the transform because assigning a colour transform also replaces the
        // clip's alpha. The offsets are smaller than in semiSet(), so a tinted liquid is a little
        // more opaque: Alpha4 at 0.8 gives 0.75 here, and Alpha2 at 0.5 gives 0.32.
        const double alpha = ChemSlots::get_Solubility(chem) > 0 ? ChemSlots::get_Alpha4(chem) - 0.05 : ChemSlots::get_Alpha2(chem) * 0.7 - 0.03;
        script::setProperty(env, body, kAlpha, number(env, alpha));
    } else {
        setTransform(env, imageColor(env, self), color);
    }
}

// Undoes a tint by assigning a fresh ColorTransform, on the body or the whole shape according to
// the stored chemical, so semiSet() must have run before.
void MaterialBodies::distint(Env env, OxmObject* self)
{
    Atom identity = ::lab::script::playerInstance(env, player::classes::ColorTransform::id);
    const bool liquid = kindOf(env, MaterialSlots::get_chem(self)) == Kind::Liquid;
    setTransform(env, liquid ? liquidBody(env, self) : imageColor(env, self), identity);
}

// Turns the clip but leaves the Rotation field alone. Copy() reads the clip and sees the new
// angle; CopyMorph() reads the field and does not.
void MaterialBodies::changeRotation(Env env, OxmObject* self, double rotation)
{
    script::setProperty(env, self->atom(), kRotation, number(env, rotation));
}

// Leaves maxSize alone, so the new height reaches Copy() and semiCopy(), which measure the shape,
// but not CopyMorph().
void MaterialBodies::changeSize(Env env, OxmObject* self, double size) { sizeShape(env, self, size); }

// Goes through Set(), so the frame is chosen afresh from the chemical: a lump gets a new random
// draw, and a liquid gets the vessel frame even if the other picture shows the library one.
void MaterialBodies::CopyMorph(Env env, OxmObject* self, OxmObject* other)
{
    notNull(env, other);
    script::callProperty(env, self->atom(), names::Set,
        {atomOrNull(MaterialSlots::get_chem(other)), number(env, MaterialSlots::get_maxSize(other)),
            number(env, MaterialSlots::get_Rotation(other)), kFalseAtom});
}

// Takes the frame number and measured height straight from the other shape, so a lump keeps its
// look and no state factor is applied again. This picture's maxSize and Rotation fields stay
// unchanged.
void MaterialBodies::Copy(Env env, OxmObject* self, OxmObject* other)
{
    notNull(env, other);
    Atom shape = imageColor(env, other);
    showFrame(env, self, script::toNumber(env, script::getProperty(env, shape, called::currentFrame)));
    script::callProperty(env, self->atom(), names::semiSet,
        {atomOrNull(MaterialSlots::get_chem(other)), script::getProperty(env, shape, kHeight),
            script::getProperty(env, other->atom(), kRotation)});
}

// Works as Copy() does, but passes rotation 0, which sets a non-liquid upright whatever the
// other's angle.
void MaterialBodies::semiCopy(Env env, OxmObject* self, OxmObject* other)
{
    notNull(env, other);
    Atom shape = imageColor(env, other);
    showFrame(env, self, script::toNumber(env, script::getProperty(env, shape, called::currentFrame)));
    script::callProperty(env, self->atom(), names::semiSet,
        {atomOrNull(MaterialSlots::get_chem(other)), script::getProperty(env, shape, kHeight), number(env, 0)});
}

} // namespace qorex::scriptblocks::lab

namespace lab::pieces {

bool drawsLump(qorex::script::Env env, qorex::OxmObject* chem) { return qorex::scriptblocks::lab::lumpDrawn(env, chem); }

// Unlike Set(), takes the lump draw from the caller instead of calling Math.random(). The draw has
// an effect only where drawsLump() is true for the chemical.
void dressMaterial(qorex::script::Env env, qorex::OxmObject* picture, qorex::OxmObject* chem, double size, double rotation, bool forLibrary,
    double lumpDraw)
{
    qorex::scriptblocks::lab::dress(env, picture, chem, size, rotation, forLibrary, lumpDraw);
}

} // namespace lab::pieces
