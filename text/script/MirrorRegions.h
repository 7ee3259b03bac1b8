#pragma once
// Mirror regions: the parts of a TextLine that show an element (or a group
// around it) with an event mirror. Line set-up builds them from the line's
// atoms; the regions of one element are chained across consecutive lines
// through previousRegion and nextRegion. Mouse events that reach the line
// are handed on to the mirrors of the regions under the mouse, and
// mouseOver and mouseOut are made as the mouse enters and leaves regions
// (TextLineObject's listener overrides, MirrorEvents.cpp).

#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace coreplayer {

class ContentElementObject;
class EventDispatcherObject;
class TextLineObject;

class TextLineMirrorRegionObject final : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    TextLineObject* get_textLine() { return m_textLine; }
    TextLineMirrorRegionObject* get_nextRegion() { return m_nextRegion; }
    TextLineMirrorRegionObject* get_previousRegion() { return m_previousRegion; }
    EventDispatcherObject* get_mirror() { return m_mirror; }
    // IllegalOperationError 2160 once the line is not valid.
    ContentElementObject* get_element();
    qorex::OxmObject* get_bounds() { return m_bounds; }

    // ---- For the line ----
    // A region of 'line' over the pixel rectangle, for 'element' (whose
    // mirror, or the enclosing group's, is 'mirror').
    static TextLineMirrorRegionObject* create(TextLineObject* line, EventDispatcherObject* mirror,
                                              ContentElementObject* element, double left, double top, double width,
                                              double height);
    ContentElementObject* elementField() const { return m_element; }
    void setPrevious(TextLineMirrorRegionObject* previous);
    void setNext(TextLineMirrorRegionObject* next);
    // Whether (x, y) in pixels of the line lies inside: left and top
    // inclusive, right and bottom exclusive.
    bool contains(double x, double y) const;
    bool mouseOver() const { return m_mouseOver; }
    void setMouseOver(bool over) { m_mouseOver = over; }

private:
    TextLineObject* m_textLine = nullptr;                 // traced
    TextLineMirrorRegionObject* m_nextRegion = nullptr;   // traced
    TextLineMirrorRegionObject* m_previousRegion = nullptr;   // traced
    EventDispatcherObject* m_mirror = nullptr;            // traced
    ContentElementObject* m_element = nullptr;            // traced
    qorex::OxmObject* m_bounds = nullptr;                 // traced
    double m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    bool m_mouseOver = false;
};

namespace textengine {

// The regions of 'line' for the block's content, its text range
// [begin, visibleEnd) and its previous line (whose regions the first ones
// link to). Appends to the line's mirrorRegions vector.
void buildMirrorRegions(TextLineObject* line, ContentElementObject* content, int32_t begin, int32_t visibleEnd,
                        TextLineObject* previousLine);

} // namespace textengine
} // namespace coreplayer

namespace qorex {
using coreplayer::TextLineMirrorRegionObject;
}
