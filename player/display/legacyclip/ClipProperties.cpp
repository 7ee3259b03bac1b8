// The clip properties by index: what a read gives, and how a write reaches
// the display node (positions and sizes in twips, 20 to the pixel).

#include "base/fixedmath/FixedTrig.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/FrameSession.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/clock/FramePacing.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/DisplayProperty.h"
#include "player/display/list/QualityName.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace coreplayer {

namespace {

constexpr double kTwips = 20.0;
// The movies from which a node keeps a focus-rectangle setting of its own.
constexpr int32_t kOwnFocusRectVersion = 6;
// Content from this version on keeps its matrices in float form.
constexpr int32_t kFloatMatrixVersion = 8;
// The stage is recomputed for a quality change.
constexpr int kQualityRelayout = 2;

// Truncates towards zero and pins values outside the int32 range to its ends, because casting such
// a double directly is undefined. NaN would pass through the clamp, so it is made 0 first.
int32_t saturatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    return int32_t(std::clamp(std::trunc(value), double(std::numeric_limits<int32_t>::min()),
        double(std::numeric_limits<int32_t>::max())));
}

// The node given serves to find the display list. The focused node is the one refreshed, since a
// change to a clip above it can move its rectangle too.
void refreshFocus(SObject* node)
{
    if (DisplayList* list = node->getDisplayList(); list && list->focusNodeForDrawing())
        list->refreshFocusRect(list->focusNodeForDrawing());
}

// Version-4 code scales and turns the matrix columns themselves: in 16.16
// fixed point (products rounded by the bit below the result) unless the
// content is of version 8 or later, whose matrices are in float form.
constexpr double kFixedOne = 65536.0;
// A column shorter than this (in 16.16) keeps its length.
constexpr int32_t kShortestScaledColumn = 17;
// Terms closer than this count as unchanged by a turn.
constexpr double kFloatTolerance = 1.0 / 4096.0;
// The same distance as kFloatTolerance in 16.16 units: 65536 / 4096 = 16.
constexpr int32_t kFixedTolerance = 16;

// The product is formed in 64 bits because it soon outgrows 32: 1.5 times 0.5 is 98304 * 32768 =
// 3221225472, which shifts down to 49152, or 0.75.
int32_t fixedProduct(int32_t a, int32_t b)
{
    return int32_t((int64_t(a) * b + (int64_t(1) << 15)) >> 16);
}

// Drops the fraction below 1/65536 and saturates, so 40000 becomes the largest 16.16 value, just
// under 32768.
int32_t toFixed(double v)
{
    return saturatedInt(v * kFixedOne);
}

// A column (p, q) of the given length (16.16) at 'angle' degrees (16.16).
void fixedColumn(int32_t length, int32_t angle, int32_t& p, int32_t& q)
{
    p = fixedProduct(length, base::fixedCosDegrees(angle, 16, 16));
    q = fixedProduct(length, base::fixedSinDegrees(angle, 16, 16));
}

// Takes and returns 16.16 values. The squares are summed in floating point, so long columns do not
// overflow on the way.
int32_t fixedLength(int32_t p, int32_t q)
{
    return toFixed(std::hypot(double(p), double(q)) / kFixedOne);
}

// Sets the column's length to percent / 100 and keeps its direction; it does not multiply the
// present length. A column (0, 2) written with 50 becomes (0, 0.5), and a negative percentage
// points it the opposite way. The other column is untouched.
void scaleColumnVersion4(render::MATRIX& m, bool yColumn, double percent)
{
    if (m.isFloat()) {
        float& p = yColumn ? m.fl.c : m.fl.a;
        float& q = yColumn ? m.fl.d : m.fl.b;
        // A column this short gives no useful angle. It follows that a column set to 0 percent
        // stays at zero when another scale is written through here.
        if (std::hypot(double(p), double(q)) * kFixedOne < kShortestScaledColumn)
            return;
        // The angle has to be read before the next lines overwrite p and q, which refer into the
        // matrix.
        const double angle = std::atan2(double(q), double(p));
        // Passing the length through 16.16 gives the float form the same steps and limits as the
        // fixed form.
        const double length = double(toFixed(percent / 100.0)) / kFixedOne;
        p = float(length * std::cos(angle));
        q = float(length * std::sin(angle));
        return;
    }
    int32_t& p = yColumn ? m.fx.c : m.fx.a;
    int32_t& q = yColumn ? m.fx.d : m.fx.b;
    if (fixedLength(p, q) < kShortestScaledColumn)
        return;
    // Length and angle are passed by value, so fixedColumn can write p and q although the angle
    // was computed from them.
    fixedColumn(toFixed(percent / 100.0), base::fixedAtan2Degrees(q, p, 16, 16), p, q);
}

// The x column turned to 'degrees' and the y column by as much.
bool rotateVersion4(render::MATRIX& m, double degrees)
{
    if (m.isFloat()) {
        const double xAngle = std::atan2(double(m.fl.b), double(m.fl.a));
        // The rotation written is absolute for the x column, and the y column follows by the
        // difference, which keeps any skew. With the columns at 30 and 120 degrees, writing 45
        // gives a turn of 15 and puts y at 135.
        const double turn = degrees * std::numbers::pi / 180.0 - xAngle;
        const double yAngle = std::atan2(double(m.fl.d), double(m.fl.c)) + turn;
        const double xLength = std::hypot(double(m.fl.a), double(m.fl.b));
        const double yLength = std::hypot(double(m.fl.c), double(m.fl.d));
        const render::MATRIX::Float turned { float(xLength * std::cos(xAngle + turn)), float(xLength * std::sin(xAngle + turn)),
            float(yLength * std::cos(yAngle)), float(yLength * std::sin(yAngle)) };
        const bool same = std::fabs(turned.a - m.fl.a) < kFloatTolerance && std::fabs(turned.b - m.fl.b) < kFloatTolerance
            && std::fabs(turned.c - m.fl.c) < kFloatTolerance && std::fabs(turned.d - m.fl.d) < kFloatTolerance;
        // Only the four linear terms are replaced, so the translation stays. The result tells the
        // caller whether the matrix needs storing.
        if (!same)
            m.fl = turned;
        return !same;
    }
    // Angles here are degrees in 16.16, so xAngle + turn below comes back to the requested angle.
    const int32_t xAngle = base::fixedAtan2Degrees(m.fx.b, m.fx.a, 16, 16);
    const int32_t turn = toFixed(degrees) - xAngle;
    const int32_t yAngle = base::fixedAtan2Degrees(m.fx.d, m.fx.c, 16, 16) + turn;
    render::MATRIX::Fixed turned;
    fixedColumn(fixedLength(m.fx.a, m.fx.b), xAngle + turn, turned.a, turned.b);
    fixedColumn(fixedLength(m.fx.c, m.fx.d), yAngle, turned.c, turned.d);
    const bool same = std::abs(turned.a - m.fx.a) < kFixedTolerance && std::abs(turned.b - m.fx.b) < kFixedTolerance
        && std::abs(turned.c - m.fx.c) < kFixedTolerance && std::abs(turned.d - m.fx.d) < kFixedTolerance;
    if (!same)
        m.fx = turned;
    return !same;
}

// A hidden node gives up the text-input focus and the drawn focus it holds.
void dropFocusIn(SObject* node)
{
    DisplayList* list = node->getDisplayList();
    if (!list)
        return;
    // The text focus and the drawn focus are tested apart, since they are held separately and
    // either may lie under the hidden node.
    if (SObject* focus = list->textFocus(); focus && focus->isDescendantOf(node))
        list->setTextFocus(nullptr, true);
    if (SObject* focus = list->focusNodeForDrawing(); focus && focus->isDescendantOf(node)) {
        list->announceFocusChange(nullptr, 0);
        // The rectangle is refreshed before the next line clears it, with the focus node read
        // again after the announcement.
        list->refreshFocusRect(list->focusNodeForDrawing());
        list->setFocusRect(render::SRECT::empty(), nullptr);
    }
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
    // A string_view need not end in a zero byte, while setString is given a plain C string, hence
    // the copy.
    const std::string copy(text);
    legacy::ScriptAtom atom;
    atom.setString(m_heap, copy.c_str(), version);
    return atom;
}

// The result is reset first, so a false return leaves a default atom rather than an old value. The
// properties that need movie, player or list state are answered here, and the rest go to
// getDisplayProperty.
bool LegacyClips::getClipProperty(ScriptThread& timeline, int32_t index, legacy::ScriptAtom& out)
{
    out = legacy::ScriptAtom();
    SObject* node = timeline.displayNode();
    if (!node || !timeline.movie() || index < 0 || index >= kPropertyCount)
        return false;
    const int32_t version = timeline.movieVersion();
    DisplayList* list = node->getDisplayList();
    switch (index) {
    // Frames are counted from 0 inside the player and from 1 in scripts.
    case kCurrentFrame: out = numberValue(timeline.currentFrame() + 1); break;
    case kTotalFrames: out = numberValue(timeline.frameCount()); break;
    case kVisible: out.setBoolean((node->flags() & SObject::kVisible) != 0); break;
    case kTarget: out = stringValue(targetPath(timeline, '/'), version); break;
    case kFramesLoaded: {
        int32_t frames = timeline.frameCount();
        // Just the root of a movie can be partly loaded by this count: with 12 of 40 frames in, it
        // reports 12, while a clip inside it reports its full frame count.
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
        // The counterpart of setHighQuality: level 2 reads as 2 with best quality and 1 without,
        // and other levels read as 0.
        const bool high = m_player.framePacing().renderQuality() == 2;
        out = numberValue(high ? (m_player.stageState().bestQuality ? 2 : 1) : 0);
        break;
    }
    case kFocusRect: {
        const bool shown = list && list->showsFocusRect();
        // Older movies get the list's setting as a number. From version 6 on, the root gives that
        // setting as a Boolean, and other nodes give their own, or null while it is unset (-1).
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
        // The context carries the version of the running code, not that of the clip's movie, and
        // is passed only when that version is positive.
        const LegacyActionContext context { running, false };
        out = numberValue(getDisplayProperty(node, index, running > 0 ? &context : nullptr));
        break;
    }
    }
    return true;
}

// Objects are made primitive first, with the hint that suits the property, then names, focus
// rectangles and quality names take their own paths and the remainder are written as numbers.
// Writes to the target, drop target and URL are ignored, and their objects are not converted.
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
    // The node is looked up after the conversion above, so the test sees the clip as the
    // conversion left it.
    SObject* node = timeline.displayNode();
    if (!node || index == kTarget || index == kDropTarget || index == kUrl)
        return;
    switch (index) {
    case kName: writeName(node, value); return;
    case kFocusRect:
        // A node without a display list also takes this path. The root and older movies fall
        // through to the numeric write, which changes the setting of the whole list.
        if (timeline.movieVersion() >= kOwnFocusRectVersion && (!node->getDisplayList() || node != node->getDisplayList()->root())) {
            writeFocusRect(node, value);
            return;
        }
        break;
    case kQuality: setQualityByName(legacy::atomToCStringStrict(value, rules)); return;
    default: break;
    }
    const double number = legacy::atomToNumber(value, rules, 1);
    // A value that is not a number leaves the property as it was.
    if (std::isnan(number) || !timeline.movie())
        return;
    setClipNumericProperty(node, index, number);
}

void LegacyClips::writeName(SObject* node, const legacy::ScriptAtom& value)
{
    // Null keeps the old name, but undefined is not caught here and is converted to a string.
    if (value.isNull())
        return;
    node->setName(legacy::atomToCString(value, m_heap.rules()));
    // The variable paths of the fields below name the clip.
    if (TextFields* fields = displayTreeOf(m_player).textFields)
        fields->rebindVariables(*node);
}

void LegacyClips::writeFocusRect(SObject* node, const legacy::ScriptAtom& value)
{
    // Stored as -1 for unset, 0 or 1, the form that getClipProperty reads back.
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
        // Fractions of a twip are dropped: 10.27 pixels is 205.4 and becomes 205.
        int32_t t = saturatedInt(value * kTwips);
        render::MATRIX m = node->matrix();
        if (node->characterType() == kCharEditText) {
            // The field's position is that of its text box.
            const TwipsRect box = node->getLocalBounds(false);
            // The box corner is put through the matrix without its translation, and that offset is
            // taken off the target. With an unscaled field whose xmin is -40, writing x = 10 gives
            // 200 + 40 = 240, which places the box's left edge at 200.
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
        // The version of the running code decides here, while the movie versions decide the matrix
        // form. The form must be settled before the helpers run, because they branch on isFloat.
        if (legacy::isVersion4Code(m_heap.contentVersion())) {
            render::MATRIX m = node->matrix();
            if (m_player.rootMovie().version >= kFloatMatrixVersion || node->movieVersion() >= kFloatMatrixVersion)
                render::MATRIX::toFloat(m);
            else
                render::MATRIX::toFixed(m);
            if (index == kRotation) {
                // An unchanged rotation leaves the switch, skipping setMatrix and modify, but the
                // node is still marked as moved by script below.
                if (!rotateVersion4(m, value))
                    break;
            } else {
                scaleColumnVersion4(m, index == kYScale, value);
            }
            node->setMatrix(m);
        } else {
            node->setScaleRotationOrSize(index, value);
        }
        node->modify(SObject::kChangedAlso);
        break;
    case kAlpha: {
        // 100 percent becomes 256 and 50 becomes 128. The clamp comes before the narrowing to 16
        // bits, so 20000 percent gives 32767 instead of wrapping round.
        const int32_t multiplier = saturatedInt(value * 2.56);
        render::ColorTransform ct = node->aux().colorTransform;
        const int16_t alpha = int16_t(std::clamp(multiplier, int32_t(INT16_MIN), int32_t(INT16_MAX)));
        if (ct.terms.aMul != alpha) {
            ct.terms.aMul = alpha;
            // The kind follows from the terms, so it is brought up to date before the transform is
            // handed to the node.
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
            // Focus is dropped after the flag is cleared, so the node is already hidden when the
            // focus change is announced.
            if (!visible)
                dropFocusIn(node);
        }
        break;
    }
    case kWidth:
    case kHeight:
        // Negative sizes are ignored, while zero is accepted.
        if (value >= 0)
            node->setScaleRotationOrSize(index, value);
        break;
    case kHighQuality: setHighQuality(value); break;
    case kFocusRect:
        if (DisplayList* list = node->getDisplayList())
            list->setShowFocusRect(value != 0);
        break;
    case kSoundBufferTime: setSoundBufferTime(m_player, saturatedInt(value)); break;
    // Returning here skips the script-moved flag and the focus refresh below.
    default: return;
    }
    // These comparisons depend on the order of the property numbers, so a reordering would change
    // which writes set the flag. The flag is set even when the value written equals the old one.
    if (index <= kYScale || index == kAlpha || (index >= kWidth && index <= kRotation))
        node->setFlags(SObject::kScriptMoved);
    // Alpha does not alter the node's outline, so the focus rectangle can stay.
    if (index != kAlpha)
        refreshFocus(node);
}

void LegacyClips::setHighQuality(double value)
{
    // 0 gives level 0, and other values give level 2, with best quality above 1.5: writing 1 is
    // high and 2 is best. The comparison is made before either setting is stored, so a repeated
    // write causes no relayout.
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
    // An unknown name changes nothing. A known one is applied and followed by a relayout without
    // comparing it with the present quality.
    if (!settings)
        return;
    applyQualitySettings(m_player, *settings);
    relayout();
}

void LegacyClips::relayout()
{
    // Without a frame session the new settings stay stored and no relayout is done.
    if (FrameSession* session = m_player.frameSession())
        session->handleViewResize(kQualityRelayout);
}

} // namespace coreplayer
