// TextLine's native half: the line's place in its block, its metrics and
// validity, the set-up from a line break, and the atom queries, which read
// the atom table the content walk made at set-up.

#include "text/script/LineNatives.h"

#include "base/Saturating.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/Units.h"
#include "player/display/script/objects/ScriptNodes.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/TextLineIds.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/core/Fixed11.h"
#include "text/script/ContentNatives.h"
#include "text/script/EnumWords.h"
#include "text/script/LineCharacter.h"
#include "text/script/MirrorRegions.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptFactories.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace coreplayer {

using namespace qorex;
using namespace textengine;
using textlayout::GlyphBuffer;
namespace ids = qorex::scriptblocks::player;

namespace {

// Turns one broken line of a text block into a display object that can be measured, queried and
// drawn. setUp takes the line break's glyph entries and metrics, and walkContent makes from them a
// table of atoms in display order and an ink box. The atom queries and placeGraphics read that
// table, so it must be rebuilt whenever the line's entries change. Atoms are kept at 2048 units to
// the pixel, while the bounds given to the display list are in twips, 20 to the pixel. A line that
// turns static lets go of its block but keeps its atoms.
const EnumName kValidityWords[] = {
    {"valid", 0}, {"possiblyInvalid", 1}, {"invalid", 2}, {"static", 3}, {nullptr, 0},
};

// Filling all four ink values with one number makes each minimum equal its maximum, which the
// render node's inkEmpty test reads as nothing to draw.
constexpr int32_t kEmptyCoordinate = 0x7FFFFFF;

OxmObject* makeTextLine(ClassClosure* cls) { return script::createInstance<TextLineObject>(cls); }

// Engine units are 2048 to the pixel and twips 20. The floor is for low edges and the ceiling for
// high ones, so a box only grows: 1000 units are 9.77 twips, giving 9 here and 10 from ceilTwips.
int32_t floorTwips(double engine) { return base::saturatingCast<int32_t>(std::floor(engine / 2048.0 * 20)); }
int32_t ceilTwips(double engine) { return base::saturatingCast<int32_t>(std::ceil(engine / 2048.0 * 20)); }

// One piece of a line's display order: a cluster [first, end) of a buffer,
// or a nested run (one entry), with the level it is shown at.
struct LinePiece {
    // Not owned. It is the paragraph's buffer, or for clusters inside a nested run the run's own
    // buffer, so first and end index different buffers from piece to piece.
    const GlyphBuffer* buffer;
    int32_t first, end;
    // An odd level means right to left. For trailing spaces this is the paragraph's level and can
    // differ from the level resolved for the cluster.
    int32_t level;
};

// The clusters of entries [start, end) in text order; those from
// visibleEnd on (the trailing spaces) are shown at the paragraph's level.
std::vector<LinePiece> linePieces(const GlyphBuffer* b, int32_t start, int32_t end, int32_t visibleEnd)
{
    std::vector<LinePiece> pieces;
    for (int32_t i = start; i < end;) {
        // A nested run counts as a single entry here and is opened later by walkContent. The lower
        // limit of i + 1 makes every pass move on, so the loop ends even if atomEnd gives back i.
        const int32_t j = b->nested(i) ? i + 1 : std::max(b->atomEnd(i, end), i + 1);
        const auto level = i >= visibleEnd ? textlayout::GlyphFlag::ParagraphLevel : textlayout::GlyphFlag::ResolvedLevel;
        pieces.push_back({b, i, j, int32_t(b->flag(i, level))});
        i = j;
    }
    return pieces;
}

// The bidi algorithm's reordering of resolved levels: from the highest
// level down to the lowest odd one, every run of pieces at that level or
// above is reversed.
std::vector<LinePiece> displayOrder(std::vector<LinePiece> pieces)
{
    // Without an odd level lowestOdd stays at INT32_MAX, the loop below never runs and the text
    // order is kept.
    int32_t highest = 0, lowestOdd = INT32_MAX;
    for (const LinePiece& p : pieces) {
        highest = std::max(highest, p.level);
        if (p.level & 1)
            lowestOdd = std::min(lowestOdd, p.level);
    }
    // Pieces B C D E at levels 1 2 2 1 become B D C E at level 2 and then E C D B at level 1. The
    // second reversal puts the level 2 pair back in its reading order, so the levels must be taken
    // from high to low.
    for (int32_t level = highest; level >= lowestOdd && level > 0; --level)
        for (size_t i = 0; i < pieces.size();) {
            if (pieces[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < pieces.size() && pieces[j].level >= level)
                ++j;
            std::reverse(pieces.begin() + std::ptrdiff_t(i), pieces.begin() + std::ptrdiff_t(j));
            i = j;
        }
    return pieces;
}

} // namespace

TextLineObject::TextLineObject(DispatchTable* ivtable, OxmObject* delegate) : ContainerObject(ivtable, delegate) { }

// Each collected pointer the line holds is marked here and stored through a write barrier. A new
// field of that kind needs both, or the collector may free what it points to.
bool TextLineObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    ContainerObject::gcTrace(gc, cursor);
    gc->markPointer(m_textBlock);
    gc->markPointer(m_nextLine);
    gc->markPointer(m_previousLine);
    gc->markAtom(m_userData);
    gc->markPointer(m_mirrorRegions);
    return false;
}

// The new line has a display node but no block, text or atoms yet; those come from setUp.
TextLineObject* TextLineObject::create(TextBlockObject* block)
{
    auto* top = static_cast<PlayerToplevel*>(block->toplevel());
    ClassClosure* cls = top->playerClass(ids::classes::TextLine::id);
    Atom argv[1] = {cls->atom()};
    auto* line = static_cast<TextLineObject*>(atomPointer<OxmObject>(cls->constructWith(&makeTextLine, 0, argv)));
    // The running movie's text line definition is made (or refused when the
    // id is taken), but each line's node keeps a character of its own: the
    // line's box lives in its character, and lines sharing the definition
    // would share one box.
    textLineCharacter(block);
    TextLineRenderNode::installKind();
    createDisplayNode(*line, kCharTextLine);
    return line;
}

// ---- Metrics ----

double TextLineObject::get_totalAscent() { return std::max(m_ascent, m_graphicsAscent) / 2048.0; }

// Descents are negative below the baseline, hence the signs: a text descent of -512 and a graphics
// descent of -1024 give 1024 / 2048 = 0.5 pixels.
double TextLineObject::get_totalDescent() { return std::max(-m_descent, -m_graphicsDescent) / 2048.0; }

double TextLineObject::getBaselinePosition(String* baseline)
{
    if (!baseline)
        toplevel()->throwNullArgumentError("baseline");
    // The word's value is used directly as an index into the six baselines that setUp copied, so
    // the word table and the order of the metrics must agree.
    const int32_t which = valueOf(this, kDominantBaselineWords, "baseline", baseline);
    // The stored baselines count upwards and scripts see y downwards, so the sign is turned.
    return -m_baselines[which] / 2048.0;
}

void TextLineObject::set_userData(Atom value) { OxmCore::atomWriteBarrier(gc(), this, &m_userData, value); }

// ---- Validity and links ----

String* TextLineObject::get_validity() { return wordOf(this, kValidityWords, int32_t(m_validity)); }

void TextLineObject::set_validity(String* value)
{
    if (!value)
        toplevel()->throwNullArgumentError("validity");
    // Stays -1 when no word matches, which is why each later use of the converted value is paired
    // with a test of wanted.
    int32_t wanted = -1;
    {
        StringUtf8Copy word(value);
        for (const EnumName* e = kValidityWords; e->name; ++e)
            if (word.data() && std::string(word.data()) == e->name)
                wanted = e->value;
    }
    // The numbers in kValidityWords are cast straight to LineValidity, so the table and the enum
    // must keep the same values.
    const auto to = LineValidity(wanted);
    // Setting the present state again does nothing, even for "valid" or "static", which the
    // transition rules below would refuse.
    if (wanted >= 0 && to == m_validity)
        return;
    // A script can only move a line onwards: from valid or possiblyInvalid to invalid or static,
    // and from invalid to static. Nothing leaves static, and only setUp makes a line valid again.
    const bool fromLive = m_validity == LineValidity::Valid || m_validity == LineValidity::PossiblyInvalid;
    const bool allowed = (fromLive && (to == LineValidity::Invalid || to == LineValidity::Static))
                         || (m_validity == LineValidity::Invalid && to == LineValidity::Static);
    if (wanted < 0 || !allowed)
        toplevel()->throwArgumentError(kNotAcceptedValue,
                                       CoreStrings::of(core()).internConstantString("validity"));
    setValidity(to, true);
}

// The unchecked way to change state: the transition rules are in set_validity alone. With
// notifyBlock false the block is not told that its first invalid line may have moved.
void TextLineObject::setValidity(LineValidity v, bool notifyBlock)
{
    m_validity = v;
    if (v == LineValidity::Static) {
        // Kept in a local because setBlock(nullptr) clears the member before the block is
        // notified.
        TextBlockObject* block = m_textBlock;
        // Must come before the block is let go: the graphics are found through m_textBlock's
        // content, and afterwards each lookup would give null.
        placeGraphics(block);
        setBlock(nullptr);
        if (block && notifyBlock)
            block->firstInvalidLineChanged();
        return;
    }
    if (m_textBlock && notifyBlock)
        m_textBlock->firstInvalidLineChanged();
}

void TextLineObject::setBlock(TextBlockObject* block) { KKgc::GC::writeBarrierRC(gc(), this, &m_textBlock, block); }

void TextLineObject::setPrevious(TextLineObject* previous)
{
    KKgc::GC::writeBarrierRC(gc(), this, &m_previousLine, previous);
}

void TextLineObject::setNext(TextLineObject* next) { KKgc::GC::writeBarrierRC(gc(), this, &m_nextLine, next); }

// Changes this line's two pointers only. The neighbours' pointers back to it are set separately,
// as setUp does.
void TextLineObject::setLinks(TextLineObject* previous, TextLineObject* next)
{
    setPrevious(previous);
    setNext(next);
}

// ---- Set-up ----

void TextLineObject::resetDisplayState()
{
    // Takes out every child, including graphics placed by the earlier use. setUp must therefore
    // call this before placeGraphics, or the new graphics would be removed again.
    removeChildren(0, INT32_MAX);
    set_mask(nullptr);
    set_scale9Grid(nullptr);
    set_cacheAsBitmap(false);
    set_filters(nullptr);
    set_alpha(1);
    set_scaleX(1);
    set_scaleY(1);
    set_rotation(0);
    set_x(0);
    set_y(0);
    set_visible(true);
    set_blendMode(CoreStrings::of(core()).internConstantString("normal"));
    // A reused line starts with no listener of its earlier use.
    clearAllListeners();
}

// Serves both new and reused lines. The order matters: the old state is cleared, the metrics and
// bounds are worked out, the content is walked, and only then are graphics placed and mirror
// regions built, since placing graphics reads the new atoms.
void TextLineObject::setUp(const Setup& s)
{
    // The fonts of the line's earlier glyphs stay held until its new
    // glyphs are recorded.
    text::RetainedFonts earlier;
    earlier.swap(m_fonts);
    // The render node compares this count with the one it last saw and forgets its cached outlines
    // when they differ, as they may belong to faces the line no longer holds.
    ++m_setupCount;
    TextBlockObject* block = s.block;
    setBlock(block);
    m_textBlockBeginIndex = s.begin;
    // Text positions and glyph entries are separate scales: begin and end count text, while
    // m_startEntry and m_endEntry index the paragraph's glyph buffer.
    m_rawTextLength = s.end - s.begin;
    m_specifiedWidth = s.width;
    setLinks(s.previous, s.next);
    if (s.previous)
        s.previous->setNext(this);
    if (s.next)
        s.next->setPrevious(this);
    m_startEntry = s.startEntry;
    m_fitOne = s.fitOne;
    // walkContent only adds to the counts and the table, and numbers atoms by the table's size.
    // They are cleared here also because a line without entries skips the walk.
    m_graphicCount = 0;
    m_atomCount = 0;
    m_atoms.clear();
    m_unjustifiedTextWidth = s.lineBreak.unjustifiedWidth / 2048.0;
    m_textWidth = s.lineBreak.textWidth / 2048.0;
    m_endEntry = s.lineBreak.end;
    m_visibleEndEntry = s.lineBreak.visibleEnd;
    m_hasTabs = s.lineBreak.hasTabs;
    m_replay = s.lineBreak.replay;
    // The metrics are eight values, six baselines and then ascent and descent. Without them all
    // eight read as 0.
    for (int k = 0; k < 6; ++k)
        m_baselines[k] = s.metrics ? s.metrics[k] : 0;
    m_ascent = s.metrics ? s.metrics[6] : 0;
    m_descent = s.metrics ? s.metrics[7] : 0;
    m_lineRotation = block ? block->lineRotation() : 0;
    // The walk widens these by maximum and minimum, so they must start from zero and not from the
    // earlier content.
    m_graphicsAscent = m_graphicsDescent = 0;

    // Logical bounds in twips.
    const int32_t top = floorTwips(-double(m_ascent));
    // With an ascent of 24576 and a descent of -6144, top is -240 and bottom is 60 twips.
    const int32_t bottom = ceilTwips(-double(m_descent));
    const int32_t w = base::saturatingCast<int32_t>(std::ceil(m_textWidth * 20));
    // Keeps the low edge at or below the high one when the width is negative: -5 gives the range
    // -5 to 0, and 200 gives 0 to 200.
    const int32_t w0 = w < 1 ? w : 0, w1 = w < 1 ? 0 : w;
    const int32_t yLow = std::min(top, bottom), yHigh = std::max(top, bottom);
    // The order is x low, x high, y low, y high. For top -240, bottom 60 and width 200, code 1
    // gives -240, 60, -200, 0 and code 3 gives -60, 240, 0, 200. Only this box is turned with the
    // line; atoms and ink stay unturned, and the render node turns the ink itself.
    switch (m_lineRotation) {
    case 1:   // rotate270
        m_logical[0] = yLow, m_logical[1] = yHigh, m_logical[2] = -w1, m_logical[3] = -w0;
        break;
    case 2:   // rotate180
        m_logical[0] = -w1, m_logical[1] = -w0, m_logical[2] = -yHigh, m_logical[3] = -yLow;
        break;
    case 3:   // rotate90
        m_logical[0] = -yHigh, m_logical[1] = -yLow, m_logical[2] = w0, m_logical[3] = w1;
        break;
    default:
        m_logical[0] = w0, m_logical[1] = w1, m_logical[2] = yLow, m_logical[3] = yHigh;
        break;
    }

    if (s.reused) {
        resetDisplayState();
        // Set directly and not through setValidity, so the block gets no notice while the line is
        // being set up.
        m_validity = LineValidity::Valid;
    }
    // Without a paragraph or entries there are no atoms, and the ink is marked empty so that
    // nothing is drawn.
    if (block && block->paragraph() && m_endEntry > m_startEntry) {
        walkContent(block);
        m_engineLine.record(block->paragraph(), m_startEntry, m_visibleEndEntry, m_endEntry, m_ascent, m_descent);
    } else {
        std::fill(m_ink, m_ink + 4, kEmptyCoordinate);
        m_engineLine.reset();
    }
    placeGraphics(block);
    showBounds();
    // Regions of the earlier text are dropped even when the block has no event mirrors now and
    // none are built again.
    clearMirrorRegions();
    if (block && block->hasEventMirrors())
        textengine::buildMirrorRegions(this, block->get_content(), s.begin, s.visibleEnd, s.previous);
}

// The clusters of [start entry, end entry) in display order. Each cluster
// is one atom; a nested (rotated) run is one piece of the line's order and
// gives one atom per cluster inside it, turned by the run's rotation about
// the run's origin.
void TextLineObject::walkContent(TextBlockObject* block)
{
    const GlyphBuffer* buffer = block->paragraph();
    const int32_t end = std::min(m_endEntry, buffer->count());
    // The ink rectangle (y down): the union of the glyphs' boxes.
    int32_t inkLeft = INT32_MAX, inkRight = INT32_MIN, inkTop = INT32_MAX, inkBottom = INT32_MIN;
    // Each glyph of [i, j) as its face's bounding box at its size, set at
    // its pen position and shifted by its placement, turned with the run.
    auto extendInk = [&](const GlyphBuffer* b, int32_t i, int32_t j, int32_t rotation, int64_t origin, int64_t offset) {
        // The pen moves by the advance of every entry, including those that have no face and add
        // no ink, so later glyphs keep their places.
        int64_t pen = offset;
        for (int32_t k = i; k < j; ++k) {
            const textlayout::GlyphEntry& e = b->entry(k);
            const textlayout::GlyphKind kind = b->kind(k);
            if ((kind == textlayout::GlyphKind::Glyph || kind == textlayout::GlyphKind::SubstituteSpace) && e.face.face) {
                m_fonts.retainFontCharacter(e.face.face);
                const textlayout::GlyphFormat& f = b->format(k);
                const fontengine::FaceMetrics4 box = e.face.face->boundingBox();
                const int32_t unitsPerEm = fontengine::FontFace::unitsPerEm(e.face.face);
                const int32_t x = base::saturatingCast<int32_t>(pen + f.xPlacement + f.pairSpacing);
                const int32_t y = f.yPlacement + f.finalYOffset;
                // Font boxes have y upwards, so the vertical values are subtracted to give y
                // downwards from the baseline.
                int32_t left = x + textlayout::scaleFontUnits(box.v[0], e.size, unitsPerEm);
                int32_t right = x + textlayout::scaleFontUnits(box.v[2], e.size, unitsPerEm);
                int32_t bottom = y - textlayout::scaleFontUnits(box.v[1], e.size, unitsPerEm);
                int32_t top = y - textlayout::scaleFontUnits(box.v[3], e.size, unitsPerEm);
                if (rotation != 0)
                    textlayout::rotateBox(rotation, left, right, bottom, top);
                // The origin is added after the turn because a run is rotated about its own
                // origin. Turning can swap the sides, hence the minimum here and the maximum
                // below.
                inkLeft = std::min(inkLeft, base::saturatingCast<int32_t>(origin + std::min(left, right)));
                inkRight = std::max(inkRight, base::saturatingCast<int32_t>(origin + std::max(left, right)));
                inkTop = std::min(inkTop, std::min(top, bottom));
                inkBottom = std::max(inkBottom, std::max(top, bottom));
            }
            pen += b->sumOfAdvances(k, k + 1);
        }
    };
    auto addAtom = [&](const LinePiece& piece, int32_t rotation, int64_t origin, int64_t offset) {
        const GlyphBuffer* b = piece.buffer;
        const int32_t i = piece.first, j = piece.end;
        AtomRecord a;
        // Equal to the atom's place in m_atoms, which atomAt relies on when it is given this index
        // back.
        a.index = int32_t(m_atoms.size());
        const int32_t advance = b->sumOfAdvances(i, j);
        int32_t left = int32_t(offset), right = int32_t(offset + advance);
        int32_t topY = -m_ascent, bottomY = -m_descent;
        // A graphic makes its atom taller and also raises the line's totals. With an ascent of
        // 20480 and a box top of -40960, the atom's top becomes -40960 and get_totalAscent gives
        // 20 pixels.
        if (const textlayout::InlineBox* box = b->inlineBox(i)) {
            a.graphic = true;
            topY = std::min(topY, box->top);
            bottomY = std::max(bottomY, box->bottom);
            m_graphicsAscent = std::max(m_graphicsAscent, -box->top);
            m_graphicsDescent = std::min(m_graphicsDescent, -box->bottom);
            ++m_graphicCount;
        }
        if (rotation != 0)
            textlayout::rotateBox(rotation, left, right, bottomY, topY);
        a.left = int32_t(origin) + std::min(left, right);
        a.right = int32_t(origin) + std::max(left, right);
        a.top = std::min(topY, bottomY);
        a.bottom = std::max(topY, bottomY);
        a.center = (a.left + a.right) / 2;
        int32_t textBegin = int32_t(GlyphBuffer::textOffset(b->positionWord0(i)));
        int32_t textEnd = int32_t(GlyphBuffer::textOffset(b->positionWord0(j)));
        // Minimum and maximum keep begin at or before end, whichever way the two offsets run.
        a.begin = std::min(textBegin, textEnd);
        a.end = std::max(textBegin, textEnd);
        a.rotation = rotation;
        // The resolved level is stored even for trailing spaces, which are placed by the
        // paragraph's level. The word boundary test below goes by the level the piece is shown at.
        a.bidiLevel = int32_t(b->flag(i, textlayout::GlyphFlag::ResolvedLevel));
        // The visual left of a right-to-left cluster is its text end.
        a.wordBoundaryOnLeft = (b->positionWord0(piece.level & 1 ? j : i) & textlayout::kWordBoundary) != 0;
        // Graphics add no ink since they are drawn as child display objects and not as glyphs of
        // the line.
        if (!a.graphic)
            extendInk(b, i, j, rotation, origin, offset);
        m_atoms.push_back(a);
    };
    int64_t x = 0;
    for (const LinePiece& piece : displayOrder(linePieces(buffer, m_startEntry, end, m_visibleEndEntry))) {
        const GlyphBuffer* nested = buffer->nested(piece.first);
        if (!nested) {
            const uint32_t r = buffer->flag(piece.first, textlayout::GlyphFlag::Rotation);
            // Rotation values above 3 are not quarter turns and count as unrotated.
            addAtom(piece, r > 3 ? 0 : int32_t(r), x, 0);
            x += buffer->sumOfAdvances(piece.first, piece.end);
            continue;
        }
        const int32_t rotation = int32_t(buffer->flag(piece.first, textlayout::GlyphFlag::Rotation)) & 3;
        int64_t inner = 0;
        // The nested run is ordered by its own levels. Passing its count as the visible end means
        // none of its clusters are treated as trailing spaces.
        for (const LinePiece& cluster : displayOrder(linePieces(nested, 0, nested->count(), nested->count()))) {
            addAtom(cluster, rotation, x, inner);
            inner += nested->sumOfAdvances(cluster.first, cluster.end);
        }
        // The line moves on by the advance of the run's single outer entry, not by the sum of the
        // advances inside it, which only place the clusters within the run.
        x += buffer->sumOfAdvances(piece.first, piece.first + 1);
    }
    m_atomCount = int32_t(m_atoms.size());
    // The limits still being crossed means that no glyph with a face was met, as in a line holding
    // only graphics.
    if (inkLeft > inkRight) {
        std::fill(m_ink, m_ink + 4, kEmptyCoordinate);
        return;
    }
    // One pixel of margin right and below.
    m_ink[0] = floorTwips(inkLeft);
    m_ink[1] = ceilTwips(double(inkRight) + 2048);
    m_ink[2] = floorTwips(inkTop);
    m_ink[3] = ceilTwips(double(inkBottom) + 2048);
}

// The node's character takes the logical bounds: the box the display list
// hit-tests and measures the line by.
void TextLineObject::showBounds()
{
    SObject* n = node();
    SCharacter* c = n ? n->character() : nullptr;
    if (!c)
        return;
    c->bounds = render::SRECT {m_logical[0], m_logical[1], m_logical[2], m_logical[3]};
    c->edgeBounds = c->bounds;
    n->modify(SObject::kChanged);
}

// The graphics of the line's elements become its children at their atoms.
void TextLineObject::placeGraphics(TextBlockObject* block)
{
    ContentElementObject* content = block ? block->get_content() : nullptr;
    if (!content)
        return;
    // Atoms are only made by walkContent, so this has to follow it in setUp. It runs once more
    // when the line turns static.
    for (const AtomRecord& a : m_atoms) {
        if (!a.graphic)
            continue;
        DisplayObject* graphic = getAtomGraphic(a.index);
        if (!graphic)
            continue;
        // Also applies when the parent is this line, so placing the graphics a second time adds
        // them again in atom order.
        if (ContainerObject* parent = graphic->get_parent())
            parent->removeChild(graphic);
        graphic->set_x(a.left / 2048.0);
        graphic->set_y(a.top / 2048.0);
        // The codes are quarter turns anticlockwise while the display object's angle is clockwise,
        // so code 1 becomes 270 and code 3 becomes 90.
        graphic->set_rotation(a.rotation == 1 ? 270 : a.rotation == 2 ? 180 : a.rotation == 3 ? 90 : 0);
        addChild(graphic);
    }
}

// ---- Atoms ----

const AtomRecord& TextLineObject::atomAt(int32_t index)
{
    // An index outside the table raises a RangeError for the script, so every index fails on an
    // empty line. The reference returned is good only until the next setUp clears the table.
    if (index < 0 || index >= m_atomCount)
        toplevel()->throwRangeError(kIndexOutOfBounds);
    return m_atoms[size_t(index)];
}

int32_t TextLineObject::getAtomIndexAtPoint(double stageX, double stageY)
{
    const double sx = std::isnan(stageX) ? 0 : stageX;
    const double sy = std::isnan(stageY) ? 0 : stageY;
    // The point goes to twips for the node's matrix and then back to engine units: 10.5 pixels are
    // 210 twips and then 21504 units. Without a node it is taken as already local.
    TwipsPoint p(base::saturatingCast<int32_t>(sx * 20), base::saturatingCast<int32_t>(sy * 20));
    if (SObject* n = node())
        p = n->globalToLocal(p);
    const int32_t x = base::saturatingCast<int32_t>(p.p.x / 20.0 * 2048 + 0.5);
    const int32_t y = base::saturatingCast<int32_t>(p.p.y / 20.0 * 2048 + 0.5);
    // The right and bottom edges are left out, so a point on the edge shared by two atoms belongs
    // to the one on its right. Between overlapping atoms the first in display order wins.
    for (const AtomRecord& a : m_atoms)
        if (x >= a.left && x < a.right && y >= a.top && y < a.bottom)
            return a.index;
    return -1;
}

// The index counts from the start of the block's content, not of the line. An atom with begin 12
// and end 14 answers for 12 and 13, and an index on another line gives -1.
int32_t TextLineObject::getAtomIndexAtCharIndex(int32_t charIndex)
{
    for (const AtomRecord& a : m_atoms)
        if (charIndex >= a.begin && charIndex < a.end)
            return a.index;
    return -1;
}

OxmObject* TextLineObject::getAtomBounds(int32_t atomIndex)
{
    const AtomRecord& a = atomAt(atomIndex);
    // The rectangle is in pixels with y measured from the baseline, so an atom's top is usually
    // negative. The line's own rotation is not applied.
    return newScriptRectangle(static_cast<PlayerToplevel*>(toplevel()), a.left / 2048.0, a.top / 2048.0,
                              (a.right - a.left) / 2048.0, (a.bottom - a.top) / 2048.0);
}

String* TextLineObject::getAtomTextRotation(int32_t atomIndex)
{
    return wordOf(this, kElementRotationWords, atomAt(atomIndex).rotation);
}

DisplayObject* TextLineObject::getAtomGraphic(int32_t atomIndex)
{
    const AtomRecord& a = atomAt(atomIndex);
    return a.graphic ? graphicAtTextIndex(a.begin) : nullptr;
}

// Goes down the element tree, taking off the length of each child passed. With children of lengths
// 5, 1 and 4, index 5 skips the first, leaves offset 0 and picks the second.
DisplayObject* TextLineObject::graphicAtTextIndex(int32_t textIndex)
{
    if (!m_textBlock || !m_textBlock->get_content())
        return nullptr;
    // The element at the text index, through the groups.
    ContentElementObject* e = m_textBlock->get_content();
    int32_t offset = textIndex;
    while (auto* group = dynamic_cast<GroupElementObject*>(e)) {
        ContentElementObject* inside = nullptr;
        for (int32_t i = 0, n = group->get_elementCount(); i < n && !inside; ++i) {
            ContentElementObject* child = group->child(uint32_t(i));
            // A missing child counts as length 0 and so is never chosen; the search goes on to the
            // next one.
            const int32_t length = child ? child->rawTextLength() : 0;
            if (offset < length)
                inside = child;
            else
                offset -= length;
        }
        // The index lies past the end of this group's text, so there is no element to give.
        if (!inside)
            return nullptr;
        e = inside;
    }
    // The leaf reached may be a text element, which has no graphic and gives null.
    auto* graphic = dynamic_cast<GraphicElementObject*>(e);
    return graphic ? graphic->get_graphic() : nullptr;
}

} // namespace coreplayer
