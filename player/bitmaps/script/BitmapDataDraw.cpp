// BitmapData.draw and drawWithQuality: the source (a BitmapData, a Bitmap's
// bitmap data or a display object's node), the draw parameters from the
// script arguments, and the security refusal.

#include "player/bitmaps/script/BitmapNatives.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapDrawing.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/url/UrlResolution.h"
#include "player/core/url/UrlSchemes.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/BitmapRegions.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/display/runner/ContentAccess.h"
#include "player/display/runner/ScriptPlayer.h"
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
#include <map>
#include <string>
#include <utility>

namespace coreplayer {

namespace {

namespace slots = qorex::scriptblocks::player;

std::string utf8(qorex::String* s)
{
    if (!s)
        return {};
    qorex::StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

// Same scheme, host and port read the same content; an image of another
// origin is read as far as the policy files loaded for it grant the drawing
// code; anything else is the access refusal of the security rules.
class MovieDrawAccess final : public DrawAccess {
public:
    MovieDrawAccess(CorePlayer* player, SecurityContext* drawer) : m_player(player), m_drawer(drawer) { }

    std::string ownerOf(const SObject& node) override
    {
        m_owner = nullptr;
        SCharacter* c = node.character();
        if (auto* movie = c ? dynamic_cast<ScriptPlayer*>(c->owner) : nullptr) {
            m_owner = movie;
            return movie->url();
        }
        if (DisplayObject* object = DisplayObject::ofNode(&node)) {
            PlayerToplevel* top = object->playerToplevel();
            if (ScriptMovie* movie = top ? top->movie() : nullptr)
                return movie->url();
        }
        return {};
    }
    // Asked right after ownerOf, for the owner it named. The drawer is the
    // same throughout one draw, so each owner is decided once.
    int32_t checkAccess(const std::string& drawer, const std::string& owner) override
    {
        const auto key = std::make_pair(m_owner, owner);
        if (auto known = m_decided.find(key); known != m_decided.end())
            return known->second;
        const int32_t access = decide(drawer, owner);
        m_decided.emplace(key, access);
        return access;
    }

private:
    int32_t decide(const std::string& drawer, const std::string& owner) const
    {
        const UrlResolution a(drawer), b(owner);
        const bool same = urlScheme(a.url()) == urlScheme(b.url()) && a.getHost() == b.getHost()
            && a.getPort() == b.getPort();
        if (same)
            return 1;
        if (m_owner && m_owner->isImageMovie() && m_player)
            return contentAccess(*m_player, m_drawer, *m_owner);
        return int32_t(SecurityViolation::Access);
    }

    CorePlayer* m_player;
    SecurityContext* m_drawer;
    const ScriptPlayer* m_owner = nullptr;
    // Owner (the movie, when one owns the node, and its URL) to its access.
    std::map<std::pair<const ScriptPlayer*, std::string>, int32_t> m_decided;
};

} // namespace

void BitmapDataObject::draw(qorex::Atom source, qorex::OxmObject* matrix, qorex::ColorTransformObject* colorTransform,
                            qorex::String* blendMode, qorex::OxmObject* clipRect, bool smoothing)
{
    drawImpl(source, matrix, colorTransform, blendMode, clipRect, smoothing, nullptr, "BitmapData.draw");
}

void BitmapDataObject::drawWithQuality(qorex::Atom source, qorex::OxmObject* matrix, qorex::ColorTransformObject* colorTransform,
                                       qorex::String* blendMode, qorex::OxmObject* clipRect, bool smoothing,
                                       qorex::String* quality)
{
    drawImpl(source, matrix, colorTransform, blendMode, clipRect, smoothing, quality, "BitmapData.drawWithQuality");
}

void BitmapDataObject::drawImpl(qorex::Atom source, qorex::OxmObject* matrix, qorex::ColorTransformObject* colorTransform,
                                qorex::String* blendMode, qorex::OxmObject* clipRect, bool smoothing,
                                qorex::String* quality, const char* methodName)
{
    BitmapRegions* regions = bitmapRegions();
    const uint64_t start = regions ? regions->now() : 0;
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    PlayerOxmCore* core = playerCore();
    qorex::OxmObject* object = qorex::isObjectAtom(source) ? qorex::atomPointer<qorex::OxmObject>(source) : nullptr;
    BitmapDataObject* bitmapSource = cast(object);
    if (auto* bitmapObject = dynamic_cast<BitmapObject*>(object))
        bitmapSource = bitmapObject->get_bitmapData();
    DisplayObject* displaySource = bitmapSource ? nullptr : DisplayObject::cast(object);
    if (bitmapSource) {
        if (!bitmapSource->bitmap() || !bitmapSource->bitmap()->hasPixels())
            top->throwArgumentError(kIncorrectType, core->strings().newStringUTF8("0"), core->strings().newStringUTF8("BitmapData"));
        bitmapSource->checkValid(true);
    } else if (!displaySource) {
        top->throwArgumentError(kIncorrectType, core->strings().newStringUTF8("0"), core->strings().newStringUTF8("IBitmapDrawable"));
    }

    const BitmapOwner o = owner();
    const bool floatForm = o.player && displayTreeOf(*o.player).floatMatrices;
    DrawState state = DrawState::identity(floatForm);
    DrawQuality q;
    q.factor = bitmapSource ? o.antialias() : -1;
    if (quality && !drawQualityFromName(utf8(quality).c_str(), q))
        top->throwArgumentError(kInvalidParameter);
    if (matrix)
        scriptMatrixToMATRIX(matrix, floatForm, state.matrix);
    if (colorTransform)
        scriptColorTransformToRecord(colorTransform, state.colorTransform);
    if (blendMode) {
        const int32_t mode = top->blendModeFromString(blendMode);
        if (mode != 1) {
            state.hasBlendMode = true;
            state.blendMode = uint8_t(mode);
        }
    }
    const render::SRECT clip = clipRect ? rectangleToSRECT(top, clipRect) : bounds();
    auto report = [&] {
        if (regions)
            regions->bitmapRegion(".rend.bitmapdata.draw", clip, bitmapRegionId(*regions), start);
    };
    if (bitmapSource) {
        drawBitmapData(*m_bitmap, *bitmapSource->bitmap(), state, clip, smoothing || q.best, q.factor);
        report();
        return;
    }
    SObject* node = displaySource->node();
    if (!node)
        return;
    ScriptMovie* movie = top->currentScriptPlayer();
    const std::string drawer = movie ? movie->url() : std::string();
    MovieDrawAccess access(core->corePlayer(), callerSecurityContext(top));
    DrawRefusal refusal;
    if (drawDisplayObject(*m_bitmap, &access, drawer, *node, state, clip, refusal, q.factor, q.best, q.linear) == -5) {
        top->throwSecurityError(SecurityViolation(refusal.kind), core->strings().newStringUTF8(methodName),
                                core->strings().newStringUTF8(drawer.c_str()), core->strings().newStringUTF8(refusal.url.c_str()));
    }
    report();
}

} // namespace coreplayer
