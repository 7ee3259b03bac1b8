// A node's own bounds in a matrix with the stroke growth of the version
// rules, the bounds of buttons and sprites in their surface's device space,
// and whether a sprite acts as a button.

#include "player/display/list/SObject.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/character/ButtonRecords.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/drawinglist/DrawingEdges.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/GlyphSelection.h"
#include "player/display/list/NodeKinds.h"
#include "player/display/list/VersionRules.h"
#include "player/display/timeline/NodeTimeline.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

namespace {

// Measures display nodes, from the local rectangle up to the area on the stage. getLocalBounds
// picks the source rectangle, getBounds carries it through a matrix, and expandStrokeBounds adds
// the stroke growth, since strokes need not scale like the fill. getGlobalBounds builds the matrix
// to the stage and hands it to the handler of the node's kind, which installNodeBounds registers
// for buttons and sprites. The movie's version decides whether fill and stroke bounds are kept
// apart.
constexpr uint32_t kNoDrawingListStrokeMode = 255;
// 2^-12 in 16.16 units.
constexpr double kNearIdentity = 1.0 / 4096;

// The translation is left out, since a shift does not change stroke widths. Within this tolerance
// one matrix entry moves a point by at most 1 twip per 4096.
bool nearIdentity(const render::MATRIX& m)
{
    return std::fabs(render::MATRIX::getA(m) - 1) <= kNearIdentity && std::fabs(render::MATRIX::getB(m)) <= kNearIdentity
        && std::fabs(render::MATRIX::getC(m)) <= kNearIdentity && std::fabs(render::MATRIX::getD(m) - 1) <= kNearIdentity;
}

render::SRECT transformed(const render::MATRIX& m, const render::SRECT& r)
{
    render::SRECT out;
    render::MATRIX::transformRect(m, r, out);
    return out;
}

// The anti-alias size of the raster of the node's timeline's display list; 0 without one.
int32_t timelineAntialias(const SObject& node)
{
    // The list is found through the timeline, so a node without one gets 0 and loses the minimum
    // stroke growth in expandStrokeBounds.
    const NodeTimeline* timeline = node.timeline();
    const DisplayList* list = timeline ? timeline->displayList() : nullptr;
    return list ? list->antialiasFactor() : 0;
}

// The boxes of the selected glyphs, grown by 32 on every side, under the
// glyph matrices combined with 'm'.
render::SRECT selectedGlyphBounds(SObject& node, const render::MATRIX& m)
{
    class Boxes final : public GlyphVisitor {
    public:
        int visit(const GlyphInfo& g) override
        {
            render::SRECT box, mapped;
            if (g.selected && g.font && SObject::glyphBox(*g.font, g.glyph, box)) {
                // Grown before the glyph matrix is applied, so the margin scales and turns with
                // the glyph.
                box = { box.xmin - 32, box.xmax + 32, box.ymin - 32, box.ymax + 32 };
                render::MATRIX::transformRect(g.matrix, box, mapped);
                render::SRECT::unionRect(out, out, mapped);
            }
            return 1;
        }
        render::SRECT out;
    } boxes;
    node.walkGlyphs(&m, boxes);
    return boxes.out;
}

}

// A drawing list comes first, for the kinds that draw theirs, then the character. With neither the
// result is empty.
TwipsRect SObject::getLocalBounds(bool withStrokes) const
{
    if (DrawingList* list = m_aux->drawingList; list && kinds::drawsItsList(m_characterType)) {
        // Brings the list's bounds up to date before either rectangle is read.
        updateExactBounds(*list);
        return TwipsRect(withStrokes ? list->strokeBounds() : list->fillBounds());
    }
    if (!m_character)
        return TwipsRect::empty();
    if (kinds::isTextField(m_characterType)) {
        // The text field keeps the rectangle (autoSize moves it); without
        // text fields, the definition's.
        TextFields* fields = m_player ? displayTreeOf(*m_player).textFields : nullptr;
        RichEditView* field = fields ? fields->richEditOf(*this) : nullptr;
        return field ? TwipsRect(field->bounds()) : TwipsRect(m_character->bounds);
    }
    // Shapes of the older formats keep only the bounds with strokes.
    if (withStrokes || !versions::separatesStrokeBounds(movieVersion()) || m_character->edgeBounds.isEmpty())
        return TwipsRect(m_character->bounds);
    return TwipsRect(m_character->edgeBounds);
}

// Transforms the fill alone and then widens it by a stroke margin worked out separately, so
// strokes that keep a minimum width under a shrinking matrix are still covered.
render::SRECT SObject::expandStrokeBounds(const render::SRECT& fill, const render::SRECT& stroke, const render::MATRIX& m, uint32_t strokeMode) const
{
    // The fill bounds transformed, grown by the stroke.
    render::SRECT out = transformed(m, fill);
    // Without a fill or a stroke rectangle there is no margin to derive, and the transformed fill
    // is returned as it is.
    if (out.isEmpty() || stroke.isEmpty())
        return out;
    // The half stroke width in local twips.
    int32_t o = std::max({ fill.xmin - stroke.xmin, stroke.xmax - fill.xmax, fill.ymin - stroke.ymin, stroke.ymax - fill.ymax });
    // A rotation grows it by 1.42 (a quarter turn does not).
    const bool rotates = render::MATRIX::getB(m) != 0 || render::MATRIX::getC(m) != 0;
    // Under a quarter turn a and d are 0, so the box sides just trade places and need no diagonal
    // allowance. Otherwise a half width of 20 grows to 20 * 142 / 100 = 28.
    const bool swaps = render::MATRIX::getA(m) == 0 && render::MATRIX::getD(m) == 0;
    if (rotates && !swaps)
        o = o * 142 / 100;
    // A nine-slice grid scales strokes as the special stroke scaling does.
    uint32_t mode = strokeMode & 3;
    // Replaces the caller's stroke mode, of which the low two bits count.
    if (!m_aux->scale9Grid.isEmpty())
        mode = 2;
    // The growth in device units by stroke mode.
    const int32_t aa = timelineAntialias(*this);
    // The half width at 100 % scale, a floor for modes 2 and 3: 20 twips with aa = 4 give 4
    // sub-samples.
    const int32_t h = o * aa / kTwipsPerPixel;
    render::SPOINT v;
    // The doubled width is transformed and then halved with + 1, so the integer division rounds
    // up. A transformed 5 gives 3 rather than 2.
    render::MATRIX::deltaTransformPoint(m, render::SPOINT { 2 * o, 2 * o }, v);
    const int32_t mapped = (std::max(v.x, v.y) + 1) / 2;
    const int32_t length = (render::MATRIX::transformLength(m, 2 * o) + 1) / 2;
    int32_t r;
    // With h = 4 and both other values 2, as under a strong reduction, modes 2 and 3 grow by 4
    // while the remaining modes follow the scale and grow by 2.
    if (mode == 2)
        r = std::max(h, mapped);
    else if (mode == 3)
        r = std::max({ h, length, mapped });
    else
        r = length;
    render::SRECT::inflate(out, r);
    // Some versions grow the right and bottom edges by half a pixel.
    if (m_player && versions::growsRightAndBottomBounds(contentVersionOf(*m_player)) && !out.isEmpty()) {
        // Half a pixel rounded up in sub-samples: 2 for aa = 4, 1 for aa = 1, and 0 when there is
        // no list. An empty rectangle stays empty.
        out.xmax += (aa + 1) / 2;
        out.ymax += (aa + 1) / 2;
    }
    return out;
}

// Picks the way to measure by version and kind, and then adds the selection highlights of static
// text to whatever came out.
render::SRECT SObject::getBounds(const render::MATRIX& m) const
{
    render::SRECT out = [&]() -> render::SRECT {
        if (!m_character)
            return render::SRECT::empty();
        const SCharacter& c = *m_character;
        const int32_t ratio = m_aux->ratio;
        // Older movies count the stroke bounds whole.
        if (!versions::separatesStrokeBounds(movieVersion())) {
            if (m_characterType == kCharMorphShape) {
                render::SRECT stroke;
                // The ratio blends the start and end rectangles of the morph. Both include strokes
                // here, so no growth follows.
                render::SRECT::interpolate(c.bounds, c.morphEndBounds, ratio, stroke);
                return transformed(m, stroke);
            }
            return transformed(m, getLocalBounds(true).r);
        }
        // Else the fill grows by the stroke, for morph shapes by the ratio.
        if (m_characterType == kCharMorphShape) {
            render::SRECT fill, stroke;
            // Each end of the morph falls back to its full bounds on its own when its edge bounds
            // are empty.
            render::SRECT::interpolate(c.edgeBounds.isEmpty() ? c.bounds : c.edgeBounds,
                c.morphEndEdgeBounds.isEmpty() ? c.morphEndBounds : c.morphEndEdgeBounds, ratio, fill);
            render::SRECT::interpolate(c.bounds, c.morphEndBounds, ratio, stroke);
            return expandStrokeBounds(fill, stroke, m, c.strokeFlags);
        }
        const render::SRECT fill = getLocalBounds(false).r, stroke = getLocalBounds(true).r;
        if (m_characterType == kCharShape)
            return expandStrokeBounds(fill, stroke, m, c.strokeFlags);
        // With no stroke margin, or a matrix that barely scales, transforming the stroke bounds
        // directly gives the answer. Shapes have already taken the growth path above.
        if (fill == stroke || nearIdentity(m))
            return transformed(m, stroke);
        const DrawingList* list = m_aux->drawingList;
        // Bit 0 is the scaling stroke and bit 1 the special scaling, so both together give mode 3.
        // Without a list, 255 & 3 is 3 as well, which takes the largest of the three growths.
        const uint32_t mode = list ? uint32_t(list->hasScalingStroke()) | uint32_t(list->hasSpecialStrokeScaling()) << 1
                                   : kNoDrawingListStrokeMode;
        return expandStrokeBounds(fill, stroke, m, mode);
    }();
    // The highlights of selected glyphs.
    if (m_characterType == kCharStaticText && m_aux->glyphSelection && m_aux->glyphSelection->selected > 0)
        render::SRECT::unionRect(out, out, selectedGlyphBounds(const_cast<SObject&>(*this), m));
    return out;
}

// Collects the matrices from this node up to the list root, then lets the handler of the node's
// kind measure. Without a display list the result is empty.
SubsampleRect SObject::getGlobalBounds(bool localStates)
{
    DisplayList* list = getDisplayList();
    if (!list)
        return SubsampleRect::empty();
    // The concatenated matrix to the stage; a 3D ancestor stops at pixels instead.
    render::MATRIX g;
    // Starts in the same number form, float or not, as the node's own matrix.
    render::MATRIX::setIdentity(g, m_matrix.isFloat());
    bool flat = true;
    for (SObject* n = this; n && n != list->root(); n = n->m_parent) {
        // The test comes before the node's matrix is added, so the matrix of a 3D-rendered node,
        // this one included, stays out of the result.
        if (n->is3DRendered()) {
            flat = false;
            break;
        }
        render::MATRIX own = n == this ? n->m_matrix : n->contentMatrix();
        render::MATRIX::concat(g, own, g);
    }
    if (flat) {
        render::MATRIX stage = list->stageMatrix();
        render::MATRIX::concat(g, stage, g);
    } else {
        render::MATRIX toPixels;
        // The stage matrix is not applied on this path; twips are merely divided down to pixels.
        render::MATRIX::setScaleFloat(1.0f / kTwipsPerPixel, 1.0f / kTwipsPerPixel, toPixels);
        render::MATRIX::concat(g, toPixels, g);
    }
    // The bounds by kind; a button's come from its states or its hit-test records.
    const NodeKindEntry& kind = nodeKinds().of(m_characterType);
    // A kind without a handler gets a default rectangle.
    return kind.globalBounds ? kind.globalBounds(*this, g, localStates) : SubsampleRect();
}

namespace {

// Unites the bounds of the button's parts. With localStates each part is measured in its own
// coordinates by its fill, and no matrix is applied; otherwise the parts go through the stage
// matrix.
SubsampleRect buttonGlobalBounds(SObject& button, const render::MATRIX& toStage, bool localStates)
{
    render::MATRIX g = toStage;
    SubsampleRect out;
    if (button.isTv3()) {
        NodeScriptHooks* hooks = button.scriptHooks();
        SObject* states[4] = {};
        // Without hooks or a script object the four entries stay null and the loop below adds
        // nothing.
        if (hooks && hooks->scriptObject(&button))
            hooks->buttonStateNodes(&button, states);
        // Local requests cover the first three states, the others just the fourth.
        const int first = localStates ? 0 : 3, last = localStates ? 2 : 3;
        for (int i = first; i <= last; ++i) {
            SObject* state = states[i];
            if (!state)
                continue;
            render::MATRIX through = state->matrix();
            render::MATRIX::concat(through, g, through);
            // A sprite state is measured with its whole subtree and is given g alone; other kinds
            // get their own matrix already combined in 'through'.
            if (kinds::isSprite(state->characterType()) && !localStates)
                out.unite(SubsampleRect(state->subtreeBounds(g, false, SObject::kWithStrokes)));
            else if (localStates)
                out.unite(SubsampleRect(state->getLocalBounds(false).r));
            else
                out.unite(SubsampleRect(state->getBounds(through)));
        }
        return out;
    }
    // A temporary node per hit-test record gives the record's bounds.
    SCharacter& character = *button.character();
    // The player may be null, in which case the reader gets no skip list.
    CorePlayer* player = button.player();
    DisplayTreeState* tree = player ? &displayTreeOf(*player) : nullptr;
    ButtonRecordReader reader(character, character.owner ? character.owner->movieVersion() : button.movieVersion(),
        tree ? tree->skipFilterList : nullptr);
    ButtonRecord r;
    while (reader.next(r) == ButtonRecordReader::Result::Record) {
        if (!(r.flags & ButtonRecord::kHitTest))
            continue;
        SCharacter* shown = character.owner ? character.owner->findCharacter(r.id) : nullptr;
        // A record whose character is not found, or that names the button itself, adds nothing.
        if (!shown || shown == &character)
            continue;
        // Text is left out of local requests but still counts in the stage bounds.
        if (localStates && kinds::isText(shown->kind))
            continue;
        SObject* probe = SObject::create(button.collector(), player);
        probe->setSurface(button.surface());
        probe->setCharacter(shown, false);
        // Needed for the stroke growth, which finds the anti-alias size through the timeline.
        probe->setTimeline(button.timeline(), false);
        probe->setDepth(button.depth() + r.relativeDepth);
        probe->matrix() = r.matrix;
        if (localStates) {
            out.unite(SubsampleRect(probe->getLocalBounds(false).r));
        } else {
            render::MATRIX through = r.matrix;
            // The record's matrix is applied first and then the button's way to the stage.
            render::MATRIX::concat(through, g, through);
            out.unite(SubsampleRect(probe->getBounds(through)));
        }
        // The timeline was borrowed from the button, so the probe lets go of it before it is
        // released. Both steps run for each probe, as no path leaves the loop body after its
        // creation.
        probe->setTimeline(nullptr, false);
        probe->release();
    }
    return out;
}

// The matrix parameter is unused: local bounds start from identity, and getStageBounds is asked to
// go through the parents itself.
SubsampleRect spriteGlobalBounds(SObject& sprite, const render::MATRIX&, bool localStates)
{
    if (localStates) {
        render::MATRIX identity;
        render::MATRIX::setIdentity(identity, sprite.matrix().isFloat());
        return SubsampleRect(sprite.subtreeBounds(identity, false, SObject::kWithStrokes));
    }
    return sprite.getStageBounds(SObject::ThroughParents {}, SObject::kWithStrokes, false);
}

} // namespace

// Has to run before getGlobalBounds can measure these kinds. Both sprite kinds share one handler.
void installNodeBounds(NodeKindRegistry& kinds)
{
    kinds.installOrStop(kCharButton, { .globalBounds = buttonGlobalBounds });
    for (int32_t sprite : { kCharSprite, kCharScriptSprite })
        kinds.installOrStop(sprite, { .globalBounds = spriteGlobalBounds });
}

// For a sprite with a timeline, the script side decides as soon as a script object exists, and the
// clip events are then not looked at.
bool SObject::actsAsButton() const
{
    if (!m_timeline || !kinds::isSprite(m_characterType))
        return false;
    if (NodeScriptHooks* hooks = scriptHooks(); hooks && hooks->scriptObject(this))
        return hooks->isButtonModeSprite(this);
    if (isTv3())
        return false;
    // One button event among the clip events is enough.
    return (m_timeline->clipEventBits() & NodeTimeline::kButtonEvents) != 0;
}

} // namespace coreplayer
