#pragma once
// The native half of zolvo.text::StyleSheet and the adapter through which
// a text field reads it.
//
// A StyleSheetObject keeps its styles twice: the plain objects in the
// script slot _css (the compiled half's), and the TextFormat objects made
// from them in the object _styles refers to (null until the constructor
// sets it). A field's ScriptStyleSheetImpl refers to one sheet; the
// field's styleSheet setter makes it or points it at another sheet.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "text/classic/engine/StyleSheetImpl.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

class StyleSheetObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The record of the TextFormat stored for 'name' (lower-cased): null
    // when there is none; ArgumentError 2005 for a stored value that is no
    // TextFormat.
    const text::TextFormatRecord* formatForStyle(const char* name);

    // ---- Natives ----
    qorex::Atom get__styles();
    // ArgumentError 2005 for anything but an object.
    void set__styles(qorex::Atom styles);
    // Every text field of the player's display that uses this sheet
    // imports its HTML again.
    void _update();
    // Selector names to objects of declaration strings; null for null text
    // or a syntax error.
    qorex::Atom _parseCSSInternal(qorex::String* cssText);
    qorex::String* _parseCSSFontFamily(qorex::String* fontFamily);
    uint32_t _parseColor(qorex::String* color);

private:
    qorex::OxmObject* m_styles = nullptr;   // traced, counted
};

// One field's view of a script style sheet.
class ScriptStyleSheetImpl final : public text::StyleSheetImpl {
public:
    static ScriptStyleSheetImpl* create(KKgc::GC* gc, StyleSheetObject* sheet);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    // An error raised by the sheet is reported as uncaught and answers null.
    const text::TextFormatRecord* lookupStyle(const char* selector) override;
    StyleSheetObject* sheet() const { return m_sheet; }
    void setSheet(StyleSheetObject* sheet);

private:
    explicit ScriptStyleSheetImpl(KKgc::GC* gc) : m_gc(gc) { }

    KKgc::GC* m_gc;
    StyleSheetObject* m_sheet = nullptr;   // traced, counted
};

} // namespace coreplayer

namespace qorex {
using coreplayer::StyleSheetObject;
} // namespace qorex
