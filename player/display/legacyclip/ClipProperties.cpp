// The clip properties by index: what a read gives, and how a write reaches
// the display node (positions and sizes in twips, 20 to the pixel).

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/FrameSession.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/clock/FramePacing.h"
#include "player/display/character/SCharacter.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/DisplayProperty.h"
#include "player/display/list/QualityName.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace coreplayer {

namespace {

constexpr double kTwips = 20.0;
// The movies from which a node keeps a focus-rectangle setting of its own.
constexpr int32_t kOwnFocusRectVersion = 6;
// The stage is recomputed for a quality change.
constexpr int kQualityRelayout = 2;

int32_t saturatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    return int32_t(std::clamp(std::trunc(value), double(std::numeric_limits<int32_t>::min()),
        double(std::numeric_limits<int32_t>::max())));
}

void refreshFocus(SObject* node)
{
    if (DisplayList* list = node->getDisplayList(); list && list->focusNodeForDrawing())
        list->refreshFocusRect(list->focusNodeForDrawing());
}

} // namespace

legacy::ScriptAtom LegacyClips::numberValue(double value) const
{
    legacy::ScriptAtom atom;
    atom.setNumber(m_heap, value);
    return atom;
}

legacy::ScriptAtom LegacyClips::stringValue(std::string_view text, int32_t version) const
{
    const std::string copy(text);
    legacy::ScriptAtom atom;
    atom.setString(m_heap, copy.c_str(), version);
    return atom;
}

bool LegacyClips::getClipProperty(ScriptThread& timeline, int32_t index, legacy::ScriptAtom& out)
{
    out = legacy::ScriptAtom();
    SObject* node = timeline.displayNode();
    if (!node || !timeline.movie() || index < 0 || index >= kPropertyCount)
        return false;
    const int32_t version = timeline.movieVersion();
    DisplayList* list = node->getDisplayList();
    switch (index) {
    case kCurrentFrame: out = numberValue(timeline.currentFrame() + 1); break;
    case kTotalFrames: out = numberValue(timeline.frameCount()); break;
    case kVisible: out.setBoolean((node->flags() & SObject::kVisible) != 0); break;
    case kTarget: out = stringValue(targetPath(timeline, '/'), version); break;
    case kFramesLoaded: {
        int32_t frames = timeline.frameCount();
        if (timeline.isMovieRoot())
            frames = std::min(timeline.movie()->framesLoaded(), frames);
        out = numberValue(frames);
        break;
    }
    case kName: out = stringValue(node->name(), version); break;
    case kDropTarget: {
        const char* path = node->aux().dropTargetPath;
        out = stringValue(path ? path : "", version);
        break;
    }
    case kUrl: out = stringValue(timeline.movie()->url(), version); break;
    case kHighQuality: {
        const bool high = m_player.framePacing().renderQuality() == 2;
        out = numberValue(high ? (m_player.stageState().bestQuality ? 2 : 1) : 0);
        break;
    }
    case kFocusRect: {
        const bool shown = list && list->showsFocusRect();
        if (version < kOwnFocusRectVersion)
            out = numberValue(shown ? 1 : 0);
        else if (list && node == list->root())
            out.setBoolean(shown);
        else if (node->focusRectOption() < 0)
            out.setNull();
        else
            out.setBoolean(node->focusRectOption() != 0);
        break;
    }
    case kSoundBufferTime: out = numberValue(soundBufferTimeOf(m_player)); break;
    case kQuality: {
        const char* name = qualityName(m_player);
        out = stringValue(name ? name : "", version);
        break;
    }
    default: {
        const int32_t running = m_heap.contentVersion();
        const LegacyActionContext context { running, false };
        out = numberValue(getDisplayProperty(node, index, running > 0 ? &context : nullptr));
        break;
    }
    }
    return true;
}

void LegacyClips::setClipProperty(ScriptThread& timeline, int32_t index, const legacy::ScriptAtom& given)
{
    const legacy::ConversionRules rules = m_heap.rules();
    legacy::ScriptAtom value = given.value();
    if (value.isObject()) {
        switch (index) {
        case kTarget:
        case kDropTarget:
        case kUrl:
        case kFocusRect: break;
        case kName:
        case kQuality: legacy::toPrimitive(given, value, legacy::PrimitiveHint::String, rules); break;
        default: legacy::toPrimitive(given, value, legacy::PrimitiveHint::Number, rules); break;
        }
    }
    SObject* node = timeline.displayNode();
    if (!node || index == kTarget || index == kDropTarget || index == kUrl)
        return;
    switch (index) {
    case kName: writeName(node, value); return;
    case kFocusRect:
        if (timeline.movieVersion() >= kOwnFocusRectVersion && (!node->getDisplayList() || node != node->getDisplayList()->root())) {
            writeFocusRect(node, value);
            return;
        }
        break;
    case kQuality: setQualityByName(legacy::atomToCStringStrict(value, rules)); return;
    default: break;
    }
    const double number = legacy::atomToNumber(value, rules, 1);
    if (std::isnan(number) || !timeline.movie())
        return;
    setClipNumericProperty(node, index, number);
}

void LegacyClips::writeName(SObject* node, const legacy::ScriptAtom& value)
{
    if (value.isNull())
        return;
    node->setName(legacy::atomToCString(value, m_heap.rules()));
}

void LegacyClips::writeFocusRect(SObject* node, const legacy::ScriptAtom& value)
{
    const bool unset = value.isUndefined() || value.isNull();
    node->setFocusRect(unset ? -1 : int32_t(legacy::atomToBoolean(value, m_heap.rules())));
    refreshFocus(node);
}

void LegacyClips::setClipNumericProperty(SObject* node, int32_t index, double value)
{
    if (!node || index < 0 || index > kSoundBufferTime)
        return;
    switch (index) {
    case kX:
    case kY: {
        int32_t t = saturatedInt(value * kTwips);
        render::MATRIX m = node->matrix();
        if (node->characterType() == kCharEditText) {
            // The field's position is that of its text box.
            const TwipsRect box = node->getLocalBounds(false);
            if (!box.isEmpty()) {
                render::MATRIX linear = m;
                linear.tx = linear.ty = 0;
                render::SPOINT offset;
                render::MATRIX::transformPoint(linear, render::SPOINT { box.r.xmin, box.r.ymin }, offset);
                t -= index == kX ? offset.x : offset.y;
            }
        }
        int32_t& at = index == kX ? m.tx : m.ty;
        if (at != t) {
            at = t;
            node->setMatrix(m);
            node->modify(SObject::kChangedAlso);
        }
        break;
    }
    case kXScale:
    case kYScale:
    case kRotation:
        node->setScaleRotationOrSize(index, value);
        node->modify(SObject::kChangedAlso);
        break;
    case kAlpha: {
        const int32_t multiplier = saturatedInt(value * 2.56);
        render::ColorTransform ct = node->aux().colorTransform;
        const int16_t alpha = int16_t(std::clamp(multiplier, int32_t(INT16_MIN), int32_t(INT16_MAX)));
        if (ct.terms.aMul != alpha) {
            ct.terms.aMul = alpha;
            render::ColorTransform::updateKind(ct);
            node->setColorTransform(ct);
        }
        break;
    }
    case kVisible: {
        const bool visible = value != 0;
        if (visible != ((node->flags() & SObject::kVisible) != 0)) {
            if (visible)
                node->setFlags(SObject::kVisible);
            else
                node->clearFlags(SObject::kVisible);
            node->modify(SObject::kAreaChanged);
        }
        break;
    }
    case kWidth:
    case kHeight:
        if (value >= 0)
            node->setScaleRotationOrSize(index, value);
        break;
    case kHighQuality: setHighQuality(value); break;
    case kFocusRect:
        if (DisplayList* list = node->getDisplayList())
            list->setShowFocusRect(value != 0);
        break;
    case kSoundBufferTime: setSoundBufferTime(m_player, saturatedInt(value)); break;
    default: return;
    }
    if (index <= kYScale || index == kAlpha || (index >= kWidth && index <= kRotation))
        node->setFlags(SObject::kScriptMoved);
    if (index != kAlpha)
        refreshFocus(node);
}

void LegacyClips::setHighQuality(double value)
{
    FramePacing& pacing = m_player.framePacing();
    const int level = value != 0 ? 2 : 0;
    const bool best = value > 1.5;
    const bool changed = pacing.renderQuality() != level || m_player.stageState().bestQuality != best;
    pacing.setRenderQuality(level, false);
    m_player.stageState().bestQuality = best;
    if (changed)
        relayout();
}

void LegacyClips::setQualityByName(std::string_view name)
{
    const std::optional<uint8_t> settings = qualitySettingsOfName(name);
    if (!settings)
        return;
    applyQualitySettings(m_player, *settings);
    relayout();
}

void LegacyClips::relayout()
{
    if (FrameSession* session = m_player.frameSession())
        session->handleViewResize(kQualityRelayout);
}

} // namespace coreplayer
