/*
 * Carries out the drawing calls of the script Graphics object by recording them in the drawing
 * list of the display object that owns it. DisplayObject::graphics() creates the object on first
 * use and sets its owner; each call then goes from the owner to its node and from there to the
 * list. Arguments are checked and converted before the list is fetched, so bad ones throw even
 * when there is no node, while a valid call without a node is dropped. The two gradient calls
 * share one routine, and bitmap() and shader() take a flag that chooses between filling shapes and
 * lines.
 */
#include "player/display/script/graphics/GraphicsObject.h"

#include "base/Saturating.h"
#include "player/display/drawinglist/DrawingCommands.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/drawinglist/DrawingRecords.h"
#include "player/display/script/graphics/GraphicsArguments.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/Matrix.h"
#include "scriptblocks/player/ids/GraphicsIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

using namespace qorex;
using namespace graphics;

namespace {

// The miter limit is recorded in 1/256 steps, as lineStyle scales it, so 768 is a limit of 3.
constexpr int32_t kDefaultMiter = 768;
// Also the size of the stop arrays on the stack in gradient(), so the number of stops must be
// capped to it before they are filled.
constexpr int32_t kMaxGradientStops = 16;
// The gradient square of a fill given no matrix: 4000 twips around the origin.
constexpr float kDefaultGradientScale = 0.1220703125f;

// The matrix of a bitmap or shader fill, fill pixels to twips: the script
// Matrix times 20 (its translation truncated), or 20 without one.
render::MATRIX pixelFillMatrix(OxmObject* matrix)
{
    render::MATRIX m;
    render::MATRIX::setIdentity(m, true);
    if (matrix) {
        using S = scriptblocks::player::MatrixSlots;
        // Truncation differs from the rounding used for gradients: a tx of 2.49 is 49.8 twips and
        // becomes 49 here, but 50 through matrixFromScript.
        render::MATRIX::set(m, S::get_a(matrix) * 20, S::get_b(matrix) * 20, S::get_c(matrix) * 20, S::get_d(matrix) * 20,
            base::saturatingToInt32(S::get_tx(matrix) * 20), base::saturatingToInt32(S::get_ty(matrix) * 20));
    } else {
        render::MATRIX::setScaleFloat(20, 20, m);
    }
    return m;
}

} // namespace

GraphicsObject::GraphicsObject(DispatchTable* ivtable, OxmObject* delegate) : OxmObject(ivtable, delegate) { }

// Marks the owner so that a script holding just the Graphics object keeps the display object alive
// as well.
bool GraphicsObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_owner.get());
    return false;
}

// The store goes through the collector with this object as the container, so the new reference is
// known to it.
void GraphicsObject::setOwner(DisplayObject* owner) { m_owner.set(gc(), this, owner); }

// A missing owner gives a null node, which list() passes on as a null list and the drawing calls
// treat as nothing to do.
SObject* GraphicsObject::node() const { return m_owner ? m_owner->node() : nullptr; }

// The object is made on first request and kept, so scripts get the same one each time.
GraphicsObject* DisplayObject::graphics()
{
    if (!m_graphics) {
        ClassClosure* cls = top()->playerClass(scriptblocks::player::classes::Graphics::id);
        auto* made = static_cast<GraphicsObject*>(cls->ivtable()->createInstance()(cls));
        // Set before the object is stored or returned, so the caller can draw with it at once.
        made->setOwner(this);
        m_graphics.set(gc(), this, made);
    }
    return static_cast<GraphicsObject*>(m_graphics.get());
}

PlayerToplevel* GraphicsObject::top() const { return static_cast<PlayerToplevel*>(toplevel()); }

// The drawing list is asked for when something is drawn or cleared; reading the graphics property
// alone does not create one.
DrawingList* GraphicsObject::list()
{
    SObject* n = node();
    return n ? &n->ensureDrawingList() : nullptr;
}

void GraphicsObject::invalidParameters() { top()->throwArgumentError(kInvalidParameter); }

// ---- Fills ----

void GraphicsObject::clear()
{
    if (DrawingList* l = list())
        l->clear();
}

void GraphicsObject::beginFill(uint32_t color, double alpha)
{
    DrawingList* l = list();
    if (!l)
        return;
    // The value 0xffffffff is recorded as colour 0xffffff with the flag set. A plain 0xffffff has
    // the same colour but leaves the flag clear, so the two stay distinct in the list.
    const bool white = color == 0xffffffffu;
    l->beginFill(white ? 0xffffffu : color, alphaPercent(alpha), white);
}

// Differs from lineGradientStyle in the last argument alone, which says whether the gradient
// paints the fill or the line.
void GraphicsObject::beginGradientFill(String* type, OxmObject* colorsArg, OxmObject* alphasArg, OxmObject* ratiosArg,
    OxmObject* matrix, String* spreadMethod, String* interpolationMethod, double focalPointRatio)
{
    gradient(type, colorsArg, alphasArg, ratiosArg, matrix, spreadMethod, interpolationMethod, focalPointRatio, false);
}

void GraphicsObject::lineGradientStyle(String* type, OxmObject* colorsArg, OxmObject* alphasArg, OxmObject* ratiosArg,
    OxmObject* matrix, String* spreadMethod, String* interpolationMethod, double focalPointRatio)
{
    gradient(type, colorsArg, alphasArg, ratiosArg, matrix, spreadMethod, interpolationMethod, focalPointRatio, true);
}

// Handles both gradient calls. A missing type or colors and an unknown type throw; arrays of
// different lengths make the call do nothing, leaving the list as it was.
void GraphicsObject::gradient(String* type, OxmObject* colorsArg, OxmObject* alphasArg, OxmObject* ratiosArg,
    OxmObject* matrix, String* spreadMethod, String* interpolationMethod, double focalPointRatio, bool lineFill)
{
    PlayerToplevel* t = top();
    PlayerOxmCore& core = *t->playerCore();
    // A value that is not an array counts as missing: for colors that is an error, while alphas
    // and ratios fall back to defaults.
    ArrayObject* colors = colorsArg ? t->arrayOrNull(colorsArg->atom()) : nullptr;
    ArrayObject* alphas = alphasArg ? t->arrayOrNull(alphasArg->atom()) : nullptr;
    ArrayObject* ratios = ratiosArg ? t->arrayOrNull(ratiosArg->atom()) : nullptr;
    if (!type)
        t->throwNullArgumentError("type");
    if (!colors)
        t->throwNullArgumentError("colors");
    uint32_t options = 0;
    // A null or unknown spread method sets no bit and raises no error, unlike an unknown type.
    if (isConstant(core, spreadMethod, text::kReflect))
        options |= drawing::GradientOptions::kReflect;
    else if (isConstant(core, spreadMethod, text::kRepeat))
        options |= drawing::GradientOptions::kRepeat;
    if (isConstant(core, interpolationMethod, text::kLinearRgb))
        options |= drawing::GradientOptions::kLinearRgb;
    int32_t kind = 1;
    if (isConstant(core, type, text::kRadial)) {
        kind = 0;
        // The focal point is stored in 255ths: 0.5 gives 127.5, which rounds to 128, and values
        // beyond -1 or 1 stop at the ends. NaN becomes 0, the centre.
        const int32_t focal = std::clamp(roundTwips(focalPointRatio * 255), -255, 255);
        // The mask keeps the low bits of the value, so the leading ones of a negative number do
        // not spill into the other options.
        options |= uint32_t(focal) & drawing::GradientOptions::kFocalMask;
    } else if (!isConstant(core, type, text::kLinear)) {
        t->throwArgumentError(kNotAcceptedValue, core.strings().newStringUTF8("type"));
    }
    DrawingList* l = list();
    if (!l)
        return;
    const uint32_t n = colors->getLength();
    // Full lengths are compared, before the cap below, so 20 colors with 16 alphas are turned away
    // although 16 stops would be used.
    if ((alphas && alphas->getLength() != n) || (ratios && ratios->getLength() != n))
        return;
    // Stops after the sixteenth are dropped.
    const int32_t used = int32_t(std::min<uint32_t>(n, kMaxGradientStops));
    uint32_t stopColors[kMaxGradientStops];
    double stopAlphas[kMaxGradientStops];
    uint32_t stopRatios[kMaxGradientStops];
    for (int32_t i = 0; i < used; ++i) {
        stopColors[i] = core.atomToUint32(colors->getUintProperty(uint32_t(i)));
        stopAlphas[i] = alphas ? alphaPercent(core.atomToNumber(alphas->getUintProperty(uint32_t(i)))) : 100.0;
        // Missing ratios are spread evenly over the stops in use: three stops get 0, 127 and 255.
        // The lower bound of 1 on the divisor avoids dividing by zero for a single stop, which
        // gets 0.
        stopRatios[i] = ratios ? core.atomToUint32(ratios->getUintProperty(uint32_t(i)))
                               : uint32_t(i * 255 / std::max(used - 1, 1));
    }
    render::MATRIX m;
    if (matrix) {
        m = matrixFromScript(matrix);
    } else {
        // The default square of 4000 twips is 200 pixels wide; it applies when the script passes
        // no matrix.
        render::MATRIX::setIdentity(m, true);
        render::MATRIX::setScaleFloat(kDefaultGradientScale, kDefaultGradientScale, m);
    }
    l->beginGradientFill(kind, used, stopColors, stopAlphas, stopRatios, m, false, options, lineFill);
}


void GraphicsObject::bitmap(Atom bitmap, OxmObject* matrix, bool repeat, bool smooth, bool lineFill)
{
    PlayerToplevel* t = top();
    t->checkNullArgument(bitmap, "bitmap");
    // The cast accepts whatever object offers bitmap pixels to the drawing list. Other values, and
    // sources without pixel data, get the invalid-bitmap error.
    auto* source = isObjectAtom(bitmap) ? dynamic_cast<DrawingBitmapSource*>(atomPointer<OxmObject>(bitmap)) : nullptr;
    if (!source || !source->hasPixelData())
        t->throwArgumentError(kInvalidBitmapData);
    DrawingList* l = list();
    if (!l)
        return;
    // The repeat flag is passed inverted, since the list's argument has the opposite sense.
    l->beginBitmapFill(source->drawingRef(node()), pixelFillMatrix(matrix), !repeat, smooth, lineFill);
}

// Only a Shader whose byte code compiles to a program records a fill; any
// other value, and every Shader while no byte code is translated, leaves
// the list (and the fill in force) as it was.
void GraphicsObject::shader(Atom shader, OxmObject* matrix, bool lineFill)
{
    auto* source = isObjectAtom(shader) ? dynamic_cast<DrawingShaderSource*>(atomPointer<OxmObject>(shader)) : nullptr;
    DrawingShader* program = source ? source->compileForFill() : nullptr;
    if (!program)
        return;
    if (DrawingList* l = list())
        l->beginShaderFill(program, nullptr, pixelFillMatrix(matrix), lineFill);
    // Gives back the reference obtained from compileForFill, including when there was no list to
    // record into.
    program->release();
}

// ---- Line styles ----

void GraphicsObject::lineStyle(double thickness, uint32_t color, double alpha, bool pixelHinting, String* scaleMode,
    String* caps, String* joints, double miterLimit)
{
    PlayerOxmCore& core = *top()->playerCore();
    // A NaN thickness means no line: the style is still recorded, with width 0 and the noLine
    // flag, so it replaces the one in force.
    const bool noLine = thickness != thickness;
    const double pixels = noLine ? 0.0 : std::nearbyint(thickness);
    uint16_t flags = pixelHinting ? drawing::Style::kPixelHinting : 0;
    // At most one scale flag is set; null or another string sets none, which leaves the normal
    // scaling. Caps and joints below treat unmatched values the same way.
    if (isConstant(core, scaleMode, text::kVertical))
        flags |= drawing::Style::kScaleVertical;
    else if (isConstant(core, scaleMode, text::kHorizontal))
        flags |= drawing::Style::kScaleHorizontal;
    else if (isConstant(core, scaleMode, text::kNone))
        flags |= drawing::Style::kScaleNone;
    if (isConstant(core, caps, text::kNone))
        flags |= drawing::Style::kCapsNone;
    else if (isConstant(core, caps, text::kSquare))
        flags |= drawing::Style::kCapsSquare;
    int32_t miter = kDefaultMiter;
    if (isConstant(core, joints, text::kBevel)) {
        flags |= drawing::Style::kJoinBevel;
    } else if (isConstant(core, joints, text::kMiter)) {
        flags |= drawing::Style::kJoinMiter;
        // The script's limit counts for miter joints alone; with other joints the default stays. A
        // limit of 4 is recorded as 1024, and very large ones stop at the int32 end.
        miter = base::saturatingToInt32(miterLimit * 256);
    }
    if (DrawingList* l = list())
        l->lineStyle(pixels, color, alphaPercent(alpha), noLine, flags, miter);
}

void GraphicsObject::endFill()
{
    if (DrawingList* l = list())
        l->endFill();
}

} // namespace coreplayer
