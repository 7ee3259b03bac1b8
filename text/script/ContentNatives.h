#pragma once
// The native halves of zolvo.text.engine's content elements: a tree of
// runs of text, inline graphics and groups. The text index space of a tree
// is its raw text, where a graphic is the one character U+FDEF. Every
// element of a block's content knows the block; edits of such an element
// invalidate the block's lines for a content change.

#include "text/script/EngineNatives.h"

#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {
struct ObjectVectorStore;
template<class Store>
class TypedVectorObject;
}

namespace coreplayer {

class DisplayObject;
class EventDispatcherObject;
class GroupElementObject;
class TextBlockObject;

class ContentElementObject : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    GroupElementObject* group() const { return m_groupElement; }
    void setGroup(GroupElementObject* group);
    int32_t rotation() const { return m_textRotation; }
    TextBlockObject* textBlock() const { return m_textBlock; }
    // Stores the block here and, for a group, in every element below.
    virtual void setTextBlock(TextBlockObject* block);

    // The operations paragraph building reads.
    virtual int32_t rawTextLength() { return 0; }
    virtual qorex::String* rawTextString() { return nullptr; }
    virtual qorex::String* textString() { return nullptr; }

    // ---- Natives ----
    qorex::Atom get_userData() { return m_userData; }
    void set_userData(qorex::Atom value);
    // The begin index in the block's raw text: -1 outside a block.
    int32_t get_textBlockBeginIndex();
    ElementFormatObject* get_elementFormat() { return m_elementFormat; }
    // Locks the format (null is accepted).
    void set_elementFormat(ElementFormatObject* value);
    EventDispatcherObject* get_eventMirror() { return m_eventMirror; }
    void set_eventMirror(EventDispatcherObject* value);
    GroupElementObject* get_groupElement() { return m_groupElement; }
    qorex::String* get_rawText() { return rawTextString(); }
    qorex::String* get_text() { return textString(); }
    qorex::String* get_textRotation();
    // TypeError 2007 for null; ArgumentError 2004 whatever the value when an
    // enclosing group is rotated or this is a group holding a rotated text;
    // ArgumentError 2008 for any other word.
    void set_textRotation(qorex::String* value);

private:
protected:
    // In a block with text: the lines over [begin, begin + rawTextLength).
    void invalidateOwnRange();
    // In a block: the lines from the one holding begin + offset to the end.
    void invalidateFromOffset(int32_t offset);

private:
    ElementFormatObject* m_elementFormat = nullptr;   // traced
    EventDispatcherObject* m_eventMirror = nullptr;   // traced
    GroupElementObject* m_groupElement = nullptr;     // traced
    TextBlockObject* m_textBlock = nullptr;           // traced
    int32_t m_textRotation = 0;
    qorex::Atom m_userData = qorex::kUndefinedAtom;   // traced
};

class TextElementObject final : public ContentElementObject {
public:
    using ContentElementObject::ContentElementObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t rawTextLength() override;
    qorex::String* rawTextString() override { return m_text; }
    qorex::String* textString() override { return m_text; }
    qorex::String* storedText() const { return m_text; }
    void storeText(qorex::String* text);

    // ---- Natives ----
    void set_text(qorex::String* value);
    // RangeError 2006 for an index outside 0..length (either order).
    void replaceText(int32_t beginIndex, int32_t endIndex, qorex::String* newText);

private:
    void invalidateAfterReplace(int32_t beginIndex);

    qorex::String* m_text = nullptr;   // traced
};

class GraphicElementObject final : public ContentElementObject {
public:
    using ContentElementObject::ContentElementObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t rawTextLength() override { return 1; }
    qorex::String* rawTextString() override;
    qorex::String* textString() override;

    // ---- Natives ----
    DisplayObject* get_graphic() { return m_graphic; }
    // Stored only: a graphic's holder comes with the lines that place it.
    void set_graphic(DisplayObject* value);
    double get_elementHeight() { return m_elementHeight; }
    void set_elementHeight(double value);
    double get_elementWidth() { return m_elementWidth; }
    void set_elementWidth(double value);

private:
    DisplayObject* m_graphic = nullptr;   // traced
    double m_elementHeight = 0;
    double m_elementWidth = 0;
};

class GroupElementObject final : public ContentElementObject {
public:
    using ContentElementObject::ContentElementObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t rawTextLength() override;
    qorex::String* rawTextString() override;
    qorex::String* textString() override;
    void setTextBlock(TextBlockObject* block) override;
    // The child at index (null for an empty slot); count is get_elementCount.
    ContentElementObject* child(uint32_t index) const { return at(index); }
    // The sum of rawTextLength of the children before 'element'.
    int32_t offsetOf(const ContentElementObject* element) const;
    // Whether this group or one of its ancestors has a rotation other than rotate0.
    bool rotatedFromHere();
    // Whether a TextElement below this group (at any depth) is rotated.
    bool holdsRotatedText();

    // ---- Natives ----
    int32_t get_elementCount();
    // RangeError 2006 outside 0..count-1.
    ContentElementObject* getElementAt(int32_t index);
    ContentElementObject* getElementAtCharIndex(int32_t charIndex);
    void setElements(qorex::OxmObject* value);
    qorex::OxmObject* replaceElements(int32_t beginIndex, int32_t endIndex, qorex::OxmObject* newElements);
    GroupElementObject* groupElements(int32_t beginIndex, int32_t endIndex);
    void ungroupElements(int32_t groupIndex);
    TextElementObject* mergeTextElements(int32_t beginIndex, int32_t endIndex);
    TextElementObject* splitTextElement(int32_t elementIndex, int32_t splitIndex);

private:
    using Elements = qorex::TypedVectorObject<qorex::ObjectVectorStore>;
    Elements* elements() const;
    Elements* newElements(uint32_t length);
    ContentElementObject* at(uint32_t index) const;
    // The children's non-empty texts of one kind, joined from the empty string.
    qorex::String* joinedChildren(qorex::String* (ContentElementObject::*part)());
    // ArgumentError 2004 unless 'value' may become this group's children.
    void checkAcceptable(Elements* value);
    // Replaces [begin, end) by 'replacements'; answers the removed elements.
    qorex::OxmObject* replace(int32_t beginIndex, int32_t endIndex, Elements* replacements, bool detach,
                              bool invalidate);
    [[noreturn]] void outOfBounds();

    qorex::OxmObject* m_elements = nullptr;   // traced: a Vector of ContentElement
};

} // namespace coreplayer

namespace qorex {
using coreplayer::ContentElementObject;
using coreplayer::DisplayObject;
using coreplayer::EventDispatcherObject;
using coreplayer::GraphicElementObject;
using coreplayer::GroupElementObject;
using coreplayer::TextElementObject;
using coreplayer::TextBlockObject;
}
