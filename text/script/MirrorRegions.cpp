// Mirror regions: the region objects, and building a line's regions from
// its atoms and the block's content.

#include "text/script/MirrorRegions.h"

#include "player/display/script/objects/TransformValues.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/TextLineMirrorRegionIds.h"
#include "text/script/ContentNatives.h"
#include "text/script/LineNatives.h"
#include "text/script/host/ResultCodes.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptFactories.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

// Factory handed to constructWith() in create(), so that the script class yields this native type.
OxmObject* makeRegion(ClassClosure* cls) { return script::createInstance<TextLineMirrorRegionObject>(cls); }

} // namespace

// Marks each collected object the region points to; a new pointer field needs a line here and a
// write barrier wherever it is set.
bool TextLineMirrorRegionObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_textLine);
    gc->markPointer(m_nextRegion);
    gc->markPointer(m_previousRegion);
    gc->markPointer(m_mirror);
    gc->markPointer(m_element);
    gc->markPointer(m_bounds);
    return false;
}

// The null test covers a region that create() has not filled in; code that builds regions reads
// elementField(), which makes no check.
ContentElementObject* TextLineMirrorRegionObject::get_element()
{
    if (!m_textLine || m_textLine->validity() != LineValidity::Valid)
        toplevel()->throwIllegalOperationError(textengine::kTextLineInvalid);
    return m_element;
}

TextLineMirrorRegionObject* TextLineMirrorRegionObject::create(TextLineObject* line, EventDispatcherObject* mirror,
                                                               ContentElementObject* element, double left, double top,
                                                               double width, double height)
{
    auto* top_ = static_cast<PlayerToplevel*>(line->toplevel());
    ClassClosure* cls = top_->playerClass(ids::classes::TextLineMirrorRegion::id);
    Atom argv[1] = {cls->atom()};
    // No script arguments are passed, so the atom array holds just the class; the fields are
    // filled in afterwards.
    auto* region =
        static_cast<TextLineMirrorRegionObject*>(atomPointer<OxmObject>(cls->constructWith(&makeRegion, 0, argv)));
    KKgc::GC* gc = region->gc();
    KKgc::GC::writeBarrierRC(gc, region, &region->m_textLine, line);
    KKgc::GC::writeBarrierRC(gc, region, &region->m_mirror, mirror);
    KKgc::GC::writeBarrierRC(gc, region, &region->m_element, element);
    KKgc::GC::writeBarrierRC(gc, region, &region->m_bounds, newScriptRectangle(top_, left, top, width, height));
    // The edges are kept beside the rectangle object, so hit tests go by these numbers even if a
    // script alters the rectangle it got from bounds.
    region->m_left = left;
    region->m_top = top;
    region->m_right = left + width;
    region->m_bottom = top + height;
    return region;
}

void TextLineMirrorRegionObject::setPrevious(TextLineMirrorRegionObject* previous)
{
    KKgc::GC::writeBarrierRC(gc(), this, &m_previousRegion, previous);
}

void TextLineMirrorRegionObject::setNext(TextLineMirrorRegionObject* next)
{
    KKgc::GC::writeBarrierRC(gc(), this, &m_nextRegion, next);
}

// Half-open edges give a shared border to one region: with regions over 0 to 10 and 10 to 25, x =
// 10 lies in the second alone.
bool TextLineMirrorRegionObject::contains(double x, double y) const
{
    return x >= m_left && x < m_right && y >= m_top && y < m_bottom;
}

// ---- The line's regions ----

OxmObject* TextLineObject::get_mirrorRegions() { return m_mirrorRegions; }

int32_t TextLineObject::mirrorRegionCount() const
{
    return m_mirrorRegions ? int32_t(ObjectVectorObject::fromAtom(m_mirrorRegions->atom())->length()) : 0;
}

// Needs a vector and an index below mirrorRegionCount(); callers loop up to that count, which is 0
// while there is no vector.
TextLineMirrorRegionObject* TextLineObject::mirrorRegion(int32_t index) const
{
    auto* vector = ObjectVectorObject::fromAtom(m_mirrorRegions->atom());
    return static_cast<TextLineMirrorRegionObject*>(atomPointer<OxmObject>(vector->getUintProperty(uint32_t(index))));
}

TextLineMirrorRegionObject* TextLineObject::getMirrorRegion(EventDispatcherObject* mirror)
{
    for (int32_t i = 0, n = mirrorRegionCount(); i < n; ++i)
        if (mirrorRegion(i)->get_mirror() == mirror)
            return mirrorRegion(i);
    return nullptr;
}

void TextLineObject::appendMirrorRegion(TextLineMirrorRegionObject* region)
{
    // The vector is made with the first region, so mirrorRegions stays null on a line without any.
    if (!m_mirrorRegions) {
        auto* vectors = static_cast<VectorClass*>(toplevel()->getBuiltinClass(BuiltinClassId::Vector));
        auto* top = static_cast<PlayerToplevel*>(toplevel());
        KKgc::GC::writeBarrierRC(gc(), this, &m_mirrorRegions,
                                 vectors->newVector(top->playerClass(ids::classes::TextLineMirrorRegion::id), 0));
    }
    auto* vector = ObjectVectorObject::fromAtom(m_mirrorRegions->atom());
    Atom value = region->atom();
    vector->spliceValues(vector->length(), 0, 1, &value);
}

// Drops only the vector; the regions keep their line and their links to each other.
void TextLineObject::clearMirrorRegions() { KKgc::GC::writeBarrierRC(gc(), this, &m_mirrorRegions, nullptr); }

namespace textengine {

namespace {

// Atoms closer than this (in engine units: a tenth of a pixel) touch.
constexpr double kTouching = 0.1 * 2048;

// A rectangle in engine units, 2048 to the pixel, until add() turns it into pixels.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Walks the content tree in text order and turns the atoms of mirrored elements into regions. The
// groups vector is the stack of enclosing groups that have a mirror, and each level remembers its
// last region so that the next one can be chained to it.
struct RegionBuilder {
    struct Level {
        ContentElementObject* element;
        EventDispatcherObject* mirror;
        TextLineMirrorRegionObject* last;
    };

    TextLineObject* line;
    int32_t begin;
    int32_t visibleEnd;
    TextLineObject* previousLine;
    std::vector<Level> groups;

    // False stops the walk.
    bool step(ContentElementObject* e);
    void textRectangles(ContentElementObject* e, int32_t eb, int32_t ee, Level& own);
    void emit(const Box& box, Level& own);
    TextLineMirrorRegionObject* lastOnPreviousLine(ContentElementObject* element) const;
    void add(Level& level, const Box& box);
};

// Handles one element and its children. For a line over [10, 20), an element over 4 to 10 is
// passed by, one starting at 20 ends the whole walk.
bool RegionBuilder::step(ContentElementObject* e)
{
    const int32_t eb = e->get_textBlockBeginIndex();
    const int32_t ee = eb + e->rawTextLength();
    if (eb >= visibleEnd)
        return false;
    if (ee <= begin)
        return true;
    if (auto* group = dynamic_cast<GroupElementObject*>(e)) {
        const bool pushed = group->get_eventMirror() != nullptr;
        // The level stays on the stack while the children are walked, so the regions of a group
        // are chained across its children.
        if (pushed)
            groups.push_back({group, group->get_eventMirror(), nullptr});
        bool go = true;
        for (int32_t i = 0, n = group->get_elementCount(); i < n && go; ++i)
            if (ContentElementObject* child = group->child(uint32_t(i)))
                go = step(child);
        if (pushed)
            groups.pop_back();
        return go;
    }
    // No mirror here or around: no region, but the walk goes on.
    if (!e->get_eventMirror() && groups.empty())
        return true;
    Level own {e, e->get_eventMirror(), nullptr};
    if (dynamic_cast<GraphicElementObject*>(e)) {
        // One rectangle from the graphic's atom, on twentieths of a pixel.
        for (const AtomRecord& a : line->atoms())
            if (a.graphic && a.begin == eb) {
                // Cuts towards zero: 1000 units are 9.77 twentieths, cut to 9, which makes 921.6
                // units or 0.45 pixels.
                auto twentieths = [](int32_t units) { return std::trunc(units / 2048.0 * 20) * 2048 / 20; };
                emit({twentieths(a.left), twentieths(a.top), twentieths(a.right), twentieths(a.bottom)}, own);
                break;
            }
        return true;
    }
    textRectangles(e, eb, ee, own);
    return true;
}

// The element's atoms on the line, merged where they touch.
void RegionBuilder::textRectangles(ContentElementObject*, int32_t eb, int32_t ee, Level& own)
{
    // An element that runs over several lines gives only its part on this one.
    const int32_t from = std::max(eb, begin), to = std::min(ee, visibleEnd);
    bool open = false;
    Box box;
    for (const AtomRecord& a : line->atoms()) {
        // An atom of another element closes the open box, so pieces on either side of it stay
        // separate regions.
        if (a.begin < from || a.begin >= to) {
            if (open)
                emit(box, own);
            open = false;
            continue;
        }
        const Box atom {double(a.left), double(a.top), double(a.right), double(a.bottom)};
        // Opposite edges are compared on each axis, and one close pair is enough. With box.right
        // at 20480, an atom starting at 20600 joins (120 is under 204.8), while one at 20800 does
        // not by this test.
        const bool sideways = std::abs(atom.left - box.right) <= kTouching || std::abs(atom.right - box.left) <= kTouching;
        const bool vertical = std::abs(atom.bottom - box.top) <= kTouching || std::abs(atom.top - box.bottom) <= kTouching;
        if (open && (sideways || vertical)) {
            box = {std::min(box.left, atom.left), std::min(box.top, atom.top), std::max(box.right, atom.right),
                   std::max(box.bottom, atom.bottom)};
            continue;
        }
        if (open)
            emit(box, own);
        box = atom;
        open = true;
    }
    // The last box has no later atom to close it.
    if (open)
        emit(box, own);
}

TextLineMirrorRegionObject* RegionBuilder::lastOnPreviousLine(ContentElementObject* element) const
{
    if (!previousLine)
        return nullptr;
    // Searched from the back, so the link goes to the element's last piece on that line.
    for (int32_t i = previousLine->mirrorRegionCount() - 1; i >= 0; --i)
        if (previousLine->mirrorRegion(i)->elementField() == element)
            return previousLine->mirrorRegion(i);
    return nullptr;
}

void RegionBuilder::add(Level& level, const Box& box)
{
    TextLineMirrorRegionObject* region = TextLineMirrorRegionObject::create(
        line, level.mirror, level.element, box.left / 2048, box.top / 2048, (box.right - box.left) / 2048,
        (box.bottom - box.top) / 2048);
    // Only the first region of a level on this line links back to the line before; later ones
    // follow their predecessor here.
    TextLineMirrorRegionObject* previous = level.last ? level.last : lastOnPreviousLine(level.element);
    if (previous) {
        region->setPrevious(previous);
        previous->setNext(region);
    }
    line->appendMirrorRegion(region);
    level.last = region;
}

// One region per enclosing group with a mirror, outermost first, then the
// element's own.
void RegionBuilder::emit(const Box& box, Level& own)
{
    // By reference, since add() records the new region in the level.
    for (Level& g : groups)
        add(g, box);
    if (own.mirror)
        add(own, box);
}

} // namespace

void buildMirrorRegions(TextLineObject* line, ContentElementObject* content, int32_t begin, int32_t visibleEnd,
                        TextLineObject* previousLine)
{
    if (!content)
        return;
    RegionBuilder builder {line, begin, visibleEnd, previousLine, {}};
    builder.step(content);
}

} // namespace textengine
} // namespace coreplayer
