// BitmapData.draw and drawWithQuality: the source (a BitmapData, a Bitmap's
// bitmap data or a display object's node), the draw parameters from the
// script arguments, and the security refusal.

#include "player/bitmaps/script/BitmapNatives.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapDrawing.h"
#include "player/bitmaps/engine/MovieDrawAccess.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/hooks/BitmapRegions.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/vm/caller/CallerContext.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/geom/script/ColorTransformNatives.h"
#include "player/geom/script/RectangleConversion.h"
#include "scriptblocks/player/classes/ColorTransform.h"
#include "scriptblocks/player/classes/Matrix.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <cmath>
#include <string>

namespace coreplayer {

namespace {

namespace slots = qorex::scriptblocks::player;

std::string utf8(qorex::String* s)
{
    // A null string becomes an empty one. The bytes are copied by length into the std::string, so
    // the result outlives the temporary conversion.
    if (!s)
        return {};
    qorex::StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

// A node made by script code is owned by its object's movie.
std::string scriptOwnerOf(const SObject& node)
{
    // Yields an empty string when the node has no script object, or its object has no toplevel or
    // movie. drawImpl hands this function to MovieDrawAccess as a callback.
    if (DisplayObject* object = DisplayObject::ofNode(&node)) {
        PlayerToplevel* top = object->playerToplevel();
        if (ScriptMovie* movie = top ? top->movie() : nullptr)
            return movie->url();
    }
    return {};
}

} // namespace

void BitmapDataObject::draw(qorex::Atom source, qorex::OxmObject* matrix, qorex::ColorTransformObject* colorTransform,
                            qorex::String* blendMode, qorex::OxmObject* clipRect, bool smoothing)
{
    // A null quality makes drawImpl skip the quality name altogether. The method name is used only
    // in the security error.
    drawImpl(source, matrix, colorTransform, blendMode, clipRect, smoothing, nullptr, "BitmapData.draw");
}

void BitmapDataObject::drawWithQuality(qorex::Atom source, qorex::OxmObject* matrix, qorex::ColorTransformObject* colorTransform,
                                       qorex::String* blendMode, qorex::OxmObject* clipRect, bool smoothing,
                                       qorex::String* quality)
{
    drawImpl(source, matrix, colorTransform, blendMode, clipRect, smoothing, quality, "BitmapData.drawWithQuality");
}

// Resolves the source to either a bitmap or a display object, gathers matrix, colour, blend mode
// and quality into state and q, then takes one of two drawing paths. Only the display-object path
// goes through MovieDrawAccess and can end in a security error.
void BitmapDataObject::drawImpl(qorex::Atom source, qorex::OxmObject* matrix, qorex::ColorTransformObject* colorTransform,
                                qorex::String* blendMode, qorex::OxmObject* clipRect, bool smoothing,
                                qorex::String* quality, const char* methodName)
{
    BitmapRegions* regions = bitmapRegions();
    const uint64_t start = regions ? regions->now() : 0;
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    PlayerOxmCore* core = playerCore();
    // A primitive value gives a null object. Both casts below accept null, so it ends in the
    // IBitmapDrawable type error.
    qorex::OxmObject* object = qorex::isObjectAtom(source) ? qorex::atomPointer<qorex::OxmObject>(source) : nullptr;
    BitmapDataObject* bitmapSource = cast(object);
    // A Bitmap stands for its bitmap data. If it has none, bitmapSource becomes null and the
    // object is tried as a display object instead.
    if (auto* bitmapObject = dynamic_cast<BitmapObject*>(object))
        bitmapSource = bitmapObject->get_bitmapData();
    DisplayObject* displaySource = bitmapSource ? nullptr : DisplayObject::cast(object);
    if (bitmapSource) {
        // Tested before checkValid so that a source without pixels raises the argument type error
        // naming BitmapData, not the invalid-bitmap error checkValid would throw.
        if (!bitmapSource->bitmap() || !bitmapSource->bitmap()->hasPixels())
            top->throwArgumentError(kIncorrectType, core->strings().newStringUTF8("0"), core->strings().newStringUTF8("BitmapData"));
        bitmapSource->checkValid(true);
    } else if (!displaySource) {
        top->throwArgumentError(kIncorrectType, core->strings().newStringUTF8("0"), core->strings().newStringUTF8("IBitmapDrawable"));
    }

    const BitmapOwner o = owner();
    // The identity state and the script matrix conversion must use the same form, so one flag
    // feeds both. Without a player it is false.
    const bool floatForm = o.player && displayTreeOf(*o.player).floatMatrices;
    DrawState state = DrawState::identity(floatForm);
    DrawQuality q;
    // The starting factor depends on the kind of source. A quality name is then parsed into the
    // same q, and an unknown name throws before anything is drawn.
    q.factor = bitmapSource ? o.antialias() : -1;
    if (quality && !drawQualityFromName(utf8(quality).c_str(), q))
        top->throwArgumentError(kInvalidParameter);
    if (matrix)
        scriptMatrixToMATRIX(matrix, floatForm, state.matrix);
    if (colorTransform)
        scriptColorTransformToRecord(colorTransform, state.colorTransform);
    if (blendMode) {
        const int32_t mode = top->blendModeFromString(blendMode);
        // Mode 1 is treated like no blend mode at all: hasBlendMode is set only for other values.
        if (mode != 1) {
            state.hasBlendMode = true;
            state.blendMode = uint8_t(mode);
        }
    }
    // With no clipRect the clip is the whole destination bitmap.
    const render::SRECT clip = clipRect ? rectangleToSRECT(top, clipRect) : bounds();
    // Shared by both drawing paths and called after the pixels are drawn, so a refused draw or a
    // display object without a node reports nothing.
    auto report = [&] {
        if (regions)
            regions->bitmapRegion(".rend.bitmapdata.draw", clip, bitmapRegionId(*regions), start);
    };
    if (bitmapSource) {
        // Best quality turns smoothing on even when the script passed false. The smoothing
        // argument matters only on this path; a display object is drawn by q.best and q.linear
        // instead.
        drawBitmapData(*m_bitmap, *bitmapSource->bitmap(), state, clip, smoothing || q.best, q.factor);
        report();
        return;
    }
    SObject* node = displaySource->node();
    if (!node)
        return;
    ScriptMovie* movie = top->currentScriptPlayer();
    // The drawer is the movie whose script is calling, not the one that owns this BitmapData. It
    // is empty when no such movie is found.
    const std::string drawer = movie ? movie->url() : std::string();
    MovieDrawAccess access(core->corePlayer(), callerSecurityContext(top), int32_t(SecurityViolation::Access), scriptOwnerOf);
    DrawRefusal refusal;
    // -5 is the one result turned into an error here; the kind and URL in that error come from
    // refusal, which the call fills in. Any other result goes on to the report.
    if (drawDisplayObject(*m_bitmap, &access, drawer, *node, state, clip, refusal, q.factor, q.best, q.linear) == -5) {
        top->throwSecurityError(SecurityViolation(refusal.kind), core->strings().newStringUTF8(methodName),
                                core->strings().newStringUTF8(drawer.c_str()), core->strings().newStringUTF8(refusal.url.c_str()));
    }
    report();
}

} // namespace coreplayer
