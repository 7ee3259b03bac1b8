// The content elements: their texts, the checks on tree edits and the
// replacement core that every edit of a group's children goes through.

#include "text/script/ContentNatives.h"

#include "player/display/script/objects/DisplayObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/vm/toplevel/PlayerClassInstances.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/ContentElementIds.h"
#include "scriptblocks/player/ids/GroupElementIds.h"
#include "scriptblocks/player/ids/TextElementIds.h"
#include "text/script/EnumWords.h"
#include "text/script/LineNatives.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "text/script/TextBlockVersionRules.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

#include <vector>

namespace coreplayer {

using namespace qorex;
using namespace textengine;
namespace classes = scriptblocks::player::classes;

namespace {

// Does not return, so code after a failed check can rely on what was checked.
[[noreturn]] void invalidParameter(OxmObject* self) { self->toplevel()->throwArgumentError(kInvalidParameter); }

// Null for anything that is not a content element, which includes an empty slot; callers test the
// result instead of the atom.
ContentElementObject* elementOf(Atom value)
{
    return isObjectAtom(value) ? dynamic_cast<ContentElementObject*>(atomPointer<OxmObject>(value)) : nullptr;
}

// 'a' followed by 'b', either possibly null or empty; never null.
String* joined(OxmCore* core, String* a, String* b)
{
    // 'a' comes back as it is when 'b' adds nothing, so callers start from the empty string or a
    // substring.
    if (!b || b->length() == 0)
        return a;
    return String::concat(core, a, b);
}

} // namespace

// ---- ContentElement ----

bool ContentElementObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    // Pointers held here must be marked on each trace and stored through a write barrier; a field
    // added without both could be collected while still in use.
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_elementFormat);
    gc->markPointer(m_eventMirror);
    gc->markPointer(m_groupElement);
    gc->markPointer(m_textBlock);
    gc->markAtom(m_userData);
    return false;
}

void ContentElementObject::setGroup(GroupElementObject* group)
{
    KKgc::GC::writeBarrierRC(gc(), this, &m_groupElement, group);
}

void ContentElementObject::set_userData(Atom value)
{
    OxmCore::atomWriteBarrier(gc(), this, &m_userData, value);
}

void ContentElementObject::setTextBlock(TextBlockObject* block)
{
    KKgc::GC::writeBarrierRC(gc(), this, &m_textBlock, block);
}

int32_t ContentElementObject::get_textBlockBeginIndex()
{
    // The index is found by climbing: each group adds the length of the children before this one,
    // and the root stands at 0. After a text of 3 letters and a graphic in the root group, an
    // element begins at 0 + 3 + 1 = 4. A root without a block gives -1, which is passed down
    // unchanged.
    if (!m_groupElement)
        return m_textBlock ? 0 : -1;
    const int32_t groupBegin = m_groupElement->get_textBlockBeginIndex();
    return groupBegin < 0 ? -1 : groupBegin + m_groupElement->offsetOf(this);
}

void ContentElementObject::invalidateOwnRange()
{
    // An element without raw text covers no characters, so there is no range to invalidate.
    const int32_t length = rawTextLength();
    if (m_textBlock && length > 0)
        m_textBlock->invalidateRange(get_textBlockBeginIndex(), length, true);
}

void ContentElementObject::invalidateFromOffset(int32_t offset)
{
    // Used where the length may change: text after this element shifts too, so the lines to the
    // end of the block are affected and not just its own.
    if (m_textBlock)
        m_textBlock->invalidateFrom(get_textBlockBeginIndex() + offset);
}

void ContentElementObject::set_elementFormat(ElementFormatObject* value)
{
    invalidateOwnRange();
    KKgc::GC::writeBarrierRC(gc(), this, &m_elementFormat, value);
    if (value)
        value->lock();
}

void ContentElementObject::set_eventMirror(EventDispatcherObject* value)
{
    KKgc::GC::writeBarrierRC(gc(), this, &m_eventMirror, value);
}

String* ContentElementObject::get_textRotation() { return wordOf(this, kElementRotationWords, m_textRotation); }

void ContentElementObject::set_textRotation(String* value)
{
    if (!value)
        toplevel()->throwNullArgumentError("textRotation");
    // The check starts at the parent, so an element's own rotation does not stop it from being set
    // again, for instance back to rotate0.
    if ((m_groupElement && m_groupElement->rotatedFromHere()))
        invalidParameter(this);
    if (auto* group = dynamic_cast<GroupElementObject*>(this); group && group->holdsRotatedText())
        invalidParameter(this);
    // valueOf turns the word into the stored number before anything changes, so a refused word
    // leaves the rotation and the lines as they were.
    m_textRotation = valueOf(this, kElementRotationWords, "textRotation", value);
    invalidateOwnRange();
}

// ---- TextElement ----

bool TextElementObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    ContentElementObject::gcTrace(gc, cursor);
    gc->markPointer(m_text);
    return false;
}

int32_t TextElementObject::rawTextLength() { return m_text ? m_text->length() : 0; }

// Stores without touching the block's lines. Callers either invalidate afterwards or, as in
// splitTextElement, keep the block's raw text the same.
void TextElementObject::storeText(String* text)
{
    KKgc::GC::writeBarrierRC(gc(), this, &m_text, text);
}

void TextElementObject::set_text(String* value)
{
    storeText(value);
    invalidateFromOffset(0);
}

void TextElementObject::replaceText(int32_t beginIndex, int32_t endIndex, String* newText)
{
    // With no text yet only the range 0..0 exists. The new text is stored as given, so null stays
    // null.
    if (!m_text) {
        if (beginIndex != 0 || endIndex != 0)
            toplevel()->throwRangeError(kIndexOutOfBounds);
        storeText(newText);
        invalidateAfterReplace(0);
        return;
    }
    // An empty insertion returns before the range check, so even indices outside the text pass
    // without an error.
    if (beginIndex == endIndex && (!newText || newText->length() == 0))
        return;
    const int32_t length = m_text->length();
    if (beginIndex < 0 || beginIndex > length || endIndex < 0 || endIndex > length)
        toplevel()->throwRangeError(kIndexOutOfBounds);
    // A reversed range repeats the letters between the two indices.
    OxmCore* c = core();
    // For "abcdef", begin 4, end 2 and "X", the head is "abcd" and the tail "cdef", giving
    // "abcdXcdef". In forward order, begin 2 and end 4 give "abXef". A null newText simply deletes
    // the range.
    String* head = String::makeSubstring(c, m_text, 0, beginIndex);
    String* tail = String::makeSubstring(c, m_text, endIndex, length);
    storeText(joined(c, joined(c, head, newText), tail));
    invalidateAfterReplace(beginIndex);
}

void TextElementObject::invalidateAfterReplace(int32_t beginIndex)
{
    TextBlockObject* block = textBlock();
    if (!block)
        return;
    // How much is invalidated depends on the content's version: either the whole block or only the
    // lines from the edit onwards.
    CorePlayer* player = corePlayerOf(static_cast<PlayerToplevel*>(toplevel())->playerCore());
    if (player && versions::replaceInvalidatesWholeBlock(contentVersionOf(*player)))
        block->invalidateAll();
    else
        invalidateFromOffset(beginIndex);
}

// ---- GraphicElement ----

bool GraphicElementObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    ContentElementObject::gcTrace(gc, cursor);
    gc->markPointer(m_graphic);
    return false;
}

// One unit, matching rawTextLength, so that offsets counted in lengths agree with positions in the
// joined raw text. textString leaves the graphic out, so indices into a group's text and its raw
// text differ once it holds a graphic.
String* GraphicElementObject::rawTextString()
{
    static constexpr char16_t kGraphicUnit[] = { 0xFDEF };
    return core()->strings().newStringUTF16(kGraphicUnit, 1);
}

String* GraphicElementObject::textString() { return core()->strings().emptyString(); }

void GraphicElementObject::set_elementHeight(double value)
{
    // A graphic's length is 1, so within a block its own range is not empty and the line holding
    // it is invalidated.
    m_elementHeight = value;
    invalidateOwnRange();
}

void GraphicElementObject::set_elementWidth(double value)
{
    m_elementWidth = value;
    invalidateOwnRange();
}

void GraphicElementObject::set_graphic(DisplayObject* value)
{
    KKgc::GC::writeBarrierRC(gc(), this, &m_graphic, value);
}

// ---- GroupElement ----

bool GroupElementObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    ContentElementObject::gcTrace(gc, cursor);
    gc->markPointer(m_elements);
    return false;
}

GroupElementObject::Elements* GroupElementObject::elements() const
{
    // The cast holds because setElements stores only null or a vector made by newElements.
    return m_elements ? static_cast<Elements*>(m_elements) : nullptr;
}

GroupElementObject::Elements* GroupElementObject::newElements(uint32_t length)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    OxmObject* made = vectors->newVector(top->playerClass(classes::ContentElement::id), length);
    return Elements::fromAtom(made->atom());
}

// Needs m_elements to be set and the index to be in range; the loops and natives here check the
// count first.
ContentElementObject* GroupElementObject::at(uint32_t index) const { return elementOf(elements()->getAt(index)); }

void GroupElementObject::outOfBounds() { toplevel()->throwRangeError(kIndexOutOfBounds); }

void GroupElementObject::setTextBlock(TextBlockObject* block)
{
    // setTextBlock is virtual, so a nested group passes the block on to its own children. Null
    // clears it in the same way, which is how a removed subtree leaves its block.
    ContentElementObject::setTextBlock(block);
    for (uint32_t i = 0, n = m_elements ? elements()->length() : 0; i < n; ++i)
        if (ContentElementObject* e = at(i))
            e->setTextBlock(block);
}

int32_t GroupElementObject::offsetOf(const ContentElementObject* element) const
{
    // With children of lengths 2, 1 and 3, the third one's offset is 3. An element that is not a
    // child gets the whole length, so callers pass an actual child.
    int32_t sum = 0;
    for (uint32_t i = 0, n = m_elements ? elements()->length() : 0; i < n; ++i) {
        ContentElementObject* e = at(i);
        if (e == element)
            break;
        sum += e ? e->rawTextLength() : 0;
    }
    return sum;
}

int32_t GroupElementObject::rawTextLength()
{
    int32_t total = 0;
    for (uint32_t i = 0, n = m_elements ? elements()->length() : 0; i < n; ++i)
        if (ContentElementObject* e = at(i))
            total += e->rawTextLength();
    return total;
}

String* GroupElementObject::joinedChildren(String* (ContentElementObject::*part)())
{
    // The part is called through a pointer to a virtual method, so a nested group joins its own
    // children first and the result follows tree order.
    String* text = core()->strings().emptyString();
    for (uint32_t i = 0, n = m_elements ? elements()->length() : 0; i < n; ++i)
        if (ContentElementObject* e = at(i))
            text = joined(core(), text, (e->*part)());
    return text;
}

String* GroupElementObject::rawTextString() { return joinedChildren(&ContentElementObject::rawTextString); }

String* GroupElementObject::textString() { return joinedChildren(&ContentElementObject::textString); }

bool GroupElementObject::rotatedFromHere()
{
    for (ContentElementObject* e = this; e; e = e->group())
        if (e->rotation() != 0)
            return true;
    return false;
}

bool GroupElementObject::holdsRotatedText()
{
    // Only text elements count: the rotation of a nested group or a graphic is ignored, though
    // nested groups are searched. Empty slots fail both casts and are skipped.
    for (uint32_t i = 0, n = m_elements ? elements()->length() : 0; i < n; ++i) {
        ContentElementObject* e = at(i);
        if (auto* text = dynamic_cast<TextElementObject*>(e); text && text->rotation() != 0)
            return true;
        if (auto* group = dynamic_cast<GroupElementObject*>(e); group && group->holdsRotatedText())
            return true;
    }
    return false;
}

int32_t GroupElementObject::get_elementCount() { return m_elements ? int32_t(elements()->length()) : 0; }

ContentElementObject* GroupElementObject::getElementAt(int32_t index)
{
    if (index < 0 || index >= get_elementCount())
        outOfBounds();
    return at(uint32_t(index));
}

ContentElementObject* GroupElementObject::getElementAtCharIndex(int32_t charIndex)
{
    if (charIndex < 0 || !m_elements)
        outOfBounds();
    // Finds the first child whose end lies beyond charIndex. With lengths 2, 1 and 3 the running
    // ends are 2, 3 and 6, so index 2 gives the second child and index 6 is out of range. A child
    // of length 0 is passed over, and a nested group is returned itself, not the element inside
    // it.
    int32_t sum = 0;
    for (uint32_t i = 0, n = elements()->length(); i < n; ++i) {
        ContentElementObject* e = at(i);
        sum += e ? e->rawTextLength() : 0;
        if (sum > charIndex)
            return e;
    }
    outOfBounds();
}

void GroupElementObject::checkAcceptable(Elements* value)
{
    // Null is acceptable here and means no children.
    if (!value)
        return;
    const uint32_t n = value->length();
    std::vector<ContentElementObject*> seen;
    bool rotatedText = false;
    for (uint32_t i = 0; i < n; ++i) {
        ContentElementObject* e = elementOf(value->getAt(i));
        // An element can have one parent only, so one that is still in a group must be removed
        // from it first; this group's current children are refused as well.
        if (!e || e == this || e->group())
            invalidParameter(this);
        if (!dynamic_cast<TextElementObject*>(e) && !dynamic_cast<GraphicElementObject*>(e)
            && !dynamic_cast<GroupElementObject*>(e))
            invalidParameter(this);
        // Elements without a parent pass the group check even when listed twice, so duplicates
        // need this search of their own.
        for (ContentElementObject* s : seen)
            if (s == e)
                invalidParameter(this);
        seen.push_back(e);
        if (auto* text = dynamic_cast<TextElementObject*>(e); text && text->rotation() != 0)
            rotatedText = true;
        if (auto* group = dynamic_cast<GroupElementObject*>(e); group && group->holdsRotatedText())
            rotatedText = true;
    }
    // Rotation may sit on a text or on a group above it, not on both; set_textRotation guards the
    // same rule from the other side.
    if (rotatedText && rotatedFromHere())
        invalidParameter(this);
}

void GroupElementObject::setElements(OxmObject* value)
{
    Elements* given = value ? Elements::fromAtom(value->atom()) : nullptr;
    if (value && !given)
        invalidParameter(this);
    // Checked in full before anything is stored, so a refused vector leaves the group unchanged.
    checkAcceptable(given);
    if (!given) {
        KKgc::GC::writeBarrierRC(gc(), this, &m_elements, static_cast<OxmObject*>(nullptr));
        return;
    }
    const uint32_t n = given->length();
    if (n == 0)
        return;
    // The group keeps a vector of its own, so later changes to the caller's vector do not alter
    // the tree behind the checks.
    Elements* copy = newElements(0);
    for (uint32_t i = 0; i < n; ++i) {
        const Atom element = given->getAt(i);
        copy->spliceValues(i, 0, 1, &element);
        elementOf(element)->setGroup(this);
        if (textBlock())
            elementOf(element)->setTextBlock(textBlock());
    }
    KKgc::GC::writeBarrierRC(gc(), this, &m_elements, static_cast<OxmObject*>(copy));
    if (textBlock() && rawTextLength() > 0)
        invalidateFromOffset(0);
}

// 'detach' clears the group and block of the removed elements; groupElements passes false because
// those elements already belong to the new group. 'invalidate' is false where the edit leaves the
// block's raw text the same. Replacements must already have been checked: with a vector in place,
// nothing here tests them.
OxmObject* GroupElementObject::replace(int32_t beginIndex, int32_t endIndex, Elements* replacements, bool detach,
                                       bool invalidate)
{
    // Without a vector there is nothing to remove, so only 0..0 is valid and the edit becomes a
    // first assignment, which invalidates by itself.
    if (!m_elements) {
        if (beginIndex != 0 || endIndex != 0)
            outOfBounds();
        setElements(replacements);
        return nullptr;
    }
    if (beginIndex == endIndex && (!replacements || replacements->length() == 0))
        return nullptr;
    const int32_t length = get_elementCount();
    // A reversed range is refused: it would name no elements to remove, and
    // the vector stays as it was.
    if (beginIndex < 0 || beginIndex > length || endIndex < beginIndex || endIndex > length)
        outOfBounds();
    Elements* removed = newElements(0);
    int32_t remembered = -1;
    for (int32_t i = beginIndex; i < endIndex; ++i) {
        const Atom element = elements()->getAt(uint32_t(i));
        removed->spliceValues(uint32_t(i - beginIndex), 0, 1, &element);
        ContentElementObject* e = elementOf(element);
        // The start index is read before the element is detached, as it is found through the
        // parent. The first element that is not an empty slot gives the start of the changed text.
        if (e && remembered < 0)
            remembered = e->get_textBlockBeginIndex();
        if (detach && e) {
            e->setGroup(nullptr);
            e->setTextBlock(nullptr);
        }
    }
    std::vector<Atom> added;
    for (uint32_t i = 0, n = replacements ? replacements->length() : 0; i < n; ++i) {
        const Atom element = replacements->getAt(i);
        // Attaching comes after detaching, so an element below a removed group, as in
        // ungroupElements, ends up with this group and block and not with null.
        if (ContentElementObject* e = elementOf(element)) {
            e->setGroup(this);
            if (textBlock())
                e->setTextBlock(textBlock());
        }
        added.push_back(element);
    }
    // Removal and insertion happen in one splice. Replacing 1..3 of five children by one element
    // deletes two, inserts one and leaves four.
    elements()->spliceValues(uint32_t(beginIndex), uint32_t(endIndex - beginIndex), int32_t(added.size()), added.data());
    // A pure insertion removed nothing to measure from, so the first new element is asked; it can
    // answer only now that it has a parent and a place in the vector.
    if (remembered < 0 && !added.empty())
        if (ContentElementObject* e = elementOf(added.front()))
            remembered = e->get_textBlockBeginIndex();
    if (invalidate && remembered >= 0 && textBlock())
        textBlock()->invalidateFrom(remembered);
    return removed;
}

OxmObject* GroupElementObject::replaceElements(int32_t beginIndex, int32_t endIndex, OxmObject* newElementsValue)
{
    Elements* given = newElementsValue ? Elements::fromAtom(newElementsValue->atom()) : nullptr;
    if (newElementsValue && !given)
        invalidParameter(this);
    // The elements are checked before the range, so a bad element is reported even when the
    // indices are wrong too.
    checkAcceptable(given);
    return replace(beginIndex, endIndex, given, true, true);
}

GroupElementObject* GroupElementObject::groupElements(int32_t beginIndex, int32_t endIndex)
{
    const int32_t length = get_elementCount();
    if (!m_elements || beginIndex < 0 || beginIndex >= length || endIndex < 0 || endIndex > length
        || endIndex < beginIndex)
        outOfBounds();
    Elements* moved = newElements(0);
    for (int32_t i = beginIndex; i < endIndex; ++i) {
        const Atom element = elements()->getAt(uint32_t(i));
        // The parent link is cleared before the new group is built from these elements, since
        // checkAcceptable refuses elements that still have a group.
        if (ContentElementObject* e = elementOf(element))
            e->setGroup(nullptr);
        moved->spliceValues(uint32_t(i - beginIndex), 0, 1, &element);
    }
    auto* group = static_cast<GroupElementObject*>(
        constructPlayerClass(*static_cast<PlayerToplevel*>(toplevel()), classes::GroupElement::id, { moved->atom() }));
    Elements* one = newElements(0);
    const Atom groupAtom = group->atom();
    one->spliceValues(0, 0, 1, &groupAtom);
    // Grouping 0..2 of A, B, C leaves the new group holding A and B, followed by C. An empty range
    // inserts an empty group. The raw text reads the same, so no lines are invalidated.
    replace(beginIndex, endIndex, one, false, false);
    return group;
}

void GroupElementObject::ungroupElements(int32_t groupIndex)
{
    if (groupIndex < 0 || groupIndex >= get_elementCount())
        outOfBounds();
    auto* group = dynamic_cast<GroupElementObject*>(at(uint32_t(groupIndex)));
    if (!group)
        invalidParameter(this);
    // An empty group stays where it is.
    if (group->get_elementCount() == 0)
        return;
    Elements* children = group->elements();
    for (uint32_t i = 0; i < children->length(); ++i)
        if (ContentElementObject* e = elementOf(children->getAt(i)))
            e->setGroup(nullptr);
    // Ungrouping index 1 of A, (B, C), D gives A, B, C, D. Detaching the group also clears the
    // block below it, and replace then gives the children this group's block again.
    replace(groupIndex, groupIndex + 1, children, true, false);
}

TextElementObject* GroupElementObject::mergeTextElements(int32_t beginIndex, int32_t endIndex)
{
    const int32_t length = get_elementCount();
    // A reversed range is refused as well, so no element is lost.
    if (beginIndex < 0 || beginIndex >= length || endIndex < 0 || endIndex > length || endIndex < beginIndex)
        outOfBounds();
    // An empty range merges nothing and returns the text element at that index unchanged.
    if (beginIndex == endIndex) {
        auto* text = dynamic_cast<TextElementObject*>(at(uint32_t(beginIndex)));
        if (!text)
            invalidParameter(this);
        return text;
    }
    // All types are checked while the text is gathered, before the tree is touched, so a graphic
    // or group in the range leaves everything in place. Elements with null text add nothing.
    String* merged = core()->strings().emptyString();
    for (int32_t i = beginIndex; i < endIndex; ++i) {
        auto* text = dynamic_cast<TextElementObject*>(at(uint32_t(i)));
        if (!text)
            invalidParameter(this);
        merged = joined(core(), merged, text->storedText());
    }
    auto* first = static_cast<TextElementObject*>(at(uint32_t(beginIndex)));
    // The splice comes after this loop because at() still has to find the elements by their old
    // indices.
    for (int32_t i = beginIndex + 1; i < endIndex; ++i) {
        at(uint32_t(i))->setGroup(nullptr);
        at(uint32_t(i))->setTextBlock(nullptr);
    }
    if (endIndex - beginIndex > 1)
        elements()->spliceValues(uint32_t(beginIndex + 1), uint32_t(endIndex - beginIndex - 1), 0, nullptr);
    // The first element survives with its own format and takes the whole text: "ab", "cd" and "ef"
    // become one "abcdef". set_text also invalidates the lines from there on.
    first->set_text(merged);
    return first;
}

TextElementObject* GroupElementObject::splitTextElement(int32_t elementIndex, int32_t splitIndex)
{
    if (elementIndex < 0 || elementIndex >= get_elementCount())
        outOfBounds();
    auto* text = dynamic_cast<TextElementObject*>(at(uint32_t(elementIndex)));
    if (!text)
        invalidParameter(this);
    String* whole = text->storedText();
    // Splitting at the very end is refused, so the tail has at least one character; splitting at 0
    // is allowed and makes an empty head.
    if (!whole || splitIndex < 0 || splitIndex >= whole->length())
        outOfBounds();
    // Splitting "hello" at 2 puts a new element "he" at elementIndex, and the existing one moves
    // up by one with "llo". The new element shares the format, while user data and event mirror
    // stay with the tail, which is returned.
    String* head = String::makeSubstring(core(), whole, 0, splitIndex);
    ElementFormatObject* format = text->get_elementFormat();
    const Atom made = constructPlayerClass(*static_cast<PlayerToplevel*>(toplevel()), classes::TextElement::id,
        { head->toAtom(), format ? format->atom() : kNullObjectAtom })->atom();
    // Stored without invalidating: head and tail together still read as the old text, so indices
    // in the block do not move.
    text->storeText(String::makeSubstring(core(), whole, splitIndex, whole->length()));
    elementOf(made)->setGroup(this);
    if (textBlock())
        elementOf(made)->setTextBlock(textBlock());
    elements()->spliceValues(uint32_t(elementIndex), 0, 1, &made);
    return text;
}

} // namespace coreplayer
