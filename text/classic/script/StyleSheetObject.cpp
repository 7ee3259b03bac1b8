// StyleSheet's natives: the _styles reference, the CSS readers over the
// format library's parser, the refresh of the fields that use a sheet, and
// the adapter through which a field looks a style up.

#include "text/classic/script/StyleSheetNatives.h"

#include "gc/collector/GC.h"
#include "gc/roots/GCRoot.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/format/CssParser.h"
#include "text/classic/script/TextNatives.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <string>
#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {

// Holds the formats of a sheet and serves them to the text engine. The script side fills the
// object behind get__styles; a field reaches it through its ScriptStyleSheetImpl, whose
// lookupStyle calls formatForStyle and turns a script error into a null answer. _update works the
// other way, finding the fields whose adapter points at this sheet and making them apply it again.
// The parse functions leave the sheet unchanged: they convert script strings to UTF-8, call the
// format library and build script values from the result.
std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

// Interning yields one String per spelling. The CSS reader's property names and formatForStyle's
// lookup key are both made here.
Atom internedName(OxmCore* core, const std::string& name)
{
    return core->strings().internStringUTF8(name.data(), int32_t(name.size()))->toAtom();
}

OxmObject* newPlainObject(Toplevel* top)
{
    ClassClosure* objectClass = top->objectClass();
    // Slot 0 holds the receiver, here the class itself, and is not part of the argument count,
    // which is 0.
    Atom args[1] = {objectClass->atom()};
    return atomPointer<OxmObject>(objectClass->construct(0, args));
}

} // namespace

// Chains to the base so that inherited references are marked as well. A further collected pointer
// in this class would need its own mark here.
bool StyleSheetObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_styles);
    return false;
}

Atom StyleSheetObject::get__styles() { return m_styles ? m_styles->atom() : kNullObjectAtom; }

void StyleSheetObject::set__styles(Atom styles)
{
    // The test has to come before the store, since atomPointer would otherwise take the bits of a
    // number or string atom for an object pointer.
    if (!isObjectAtom(styles))
        toplevel()->throwArgumentError(kIncorrectType, core()->strings().internConstantString("0"),
            core()->strings().internConstantString("Object"));
    // Counted: nothing else may hold the styles, and an uncounted object
    // is freed by the zero-count reap.
    KKgc::GC::writeBarrierRC(gc(), this, &m_styles, atomPointer<OxmObject>(styles));
}

// The record belongs to the stored TextFormat, so the pointer is good only while that format is
// alive.
const text::TextFormatRecord* StyleSheetObject::formatForStyle(const char* name)
{
    if (!m_styles)
        return nullptr;
    std::string lower(name);
    // Folds A to Z alone: 'H' is 72 and becomes 104, 'h'. The bytes of multi-byte UTF-8 characters
    // lie outside that range and stay intact.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    const Atom value = m_styles->getAtomProperty(internedName(core(), lower));
    if (isNullOrUndefinedAtom(value))
        return nullptr;
    // A non-object and an object of another class both end up as null here and share the error
    // below.
    auto* format = isObjectAtom(value) ? dynamic_cast<TextFormatObject*>(atomPointer<OxmObject>(value)) : nullptr;
    if (!format)
        toplevel()->throwArgumentError(kIncorrectType, core()->strings().internConstantString("0"),
            core()->strings().internConstantString("TextFormat"));
    return &format->record();
}

void StyleSheetObject::_update()
{
    auto* vmCore = dynamic_cast<PlayerOxmCore*>(core());
    CorePlayer* player = vmCore ? vmCore->corePlayer() : nullptr;
    DisplayList* list = player ? rootDisplayListOf(*player) : nullptr;
    SObject* root = list ? list->root() : nullptr;
    if (!root)
        return;
    // Children before their parent; the nodes are collected first, since
    // a field's import may run script code that changes the tree.
    std::vector<SObject*> order;
    std::vector<std::pair<SObject*, bool>> stack {{root, false}};
    while (!stack.empty()) {
        auto [node, visited] = stack.back();
        stack.pop_back();
        if (visited) {
            order.push_back(node);
            continue;
        }
        // The node goes back with its flag set, beneath its children, and is listed when it
        // surfaces again. A root with children A and B is listed as B, A, root.
        stack.push_back({node, true});
        for (SObject* child = node->firstChild(); child; child = child->nextSibling())
            stack.push_back({child, false});
    }
    if (order.empty())
        return;
    // Roots the vector's buffer, so that a node removed from the tree by script in an earlier
    // import stays alive until its turn. The vector must not grow while this root exists.
    KKgc::GCRoot keep(gc(), order.data(), order.size() * sizeof(SObject*));
    for (SObject* node : order) {
        // Field and sheet are read when the node's turn comes, not during the walk above, so a
        // field that was given another sheet in the meantime is skipped.
        auto* object = dynamic_cast<TextFieldObject*>(node->displayObject());
        text::RichEdit* field = object ? object->heldField() : nullptr;
        auto* impl = field ? dynamic_cast<ScriptStyleSheetImpl*>(field->getStyleSheet()) : nullptr;
        if (!impl || impl->sheet() != this)
            continue;
        field->reapplyStyleSheet();
        node->modify(SObject::kChanged);
    }
}

Atom StyleSheetObject::_parseCSSInternal(String* cssText)
{
    if (!cssText)
        return kNullObjectAtom;
    const std::optional<std::vector<text::CssRule>> rules = text::parseCss(utf8(cssText));
    if (!rules)
        return kNullObjectAtom;
    OxmObject* result = newPlainObject(toplevel());
    for (const text::CssRule& rule : *rules) {
        OxmObject* declarations = newPlainObject(toplevel());
        // The object is attached to the result before it is filled, so it can be reached from
        // there while the value strings are allocated. If the parser lists a selector twice, the
        // later rule replaces the earlier.
        result->setAtomProperty(internedName(core(), rule.selector), declarations->atom());
        // Values stay strings, "12px" included; turning them into numbers is left to transform.
        for (const auto& [name, value] : rule.declarations)
            declarations->setAtomProperty(internedName(core(), name),
                core()->strings().newStringUTF8(value.data(), int32_t(value.size()))->toAtom());
    }
    return result->atom();
}

String* StyleSheetObject::_parseCSSFontFamily(String* fontFamily)
{
    if (!fontFamily)
        return nullptr;
    const std::optional<std::string> list = text::parseCssFontFamily(utf8(fontFamily));
    return list ? core()->strings().newStringUTF8(list->data(), int32_t(list->size())) : nullptr;
}

// Null text gives 0, which a caller cannot tell from a color that parses to 0.
uint32_t StyleSheetObject::_parseColor(String* color) { return color ? text::parseCssColor(utf8(color)) : 0; }

// ---- The adapter ----

bool ScriptStyleSheetImpl::gcTrace(KKgc::GC* gc, size_t)
{
    gc->markPointer(m_sheet);
    return false;
}

ScriptStyleSheetImpl* ScriptStyleSheetImpl::create(KKgc::GC* gc, StyleSheetObject* sheet)
{
    auto* impl = new (gc, KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced)
        ScriptStyleSheetImpl(gc);
    // The sheet is set after construction and through setSheet, so that the counted write barrier
    // sees the store.
    impl->setSheet(sheet);
    return impl;
}

// Counted: a field's impl may be the sheet's only holder.
void ScriptStyleSheetImpl::setSheet(StyleSheetObject* sheet) { KKgc::GC::writeBarrierRC(m_gc, this, &m_sheet, sheet); }

// Script errors stop here: a stored value that is no TextFormat costs the field that one style,
// and the exception does not travel on into the text engine. Other C++ exceptions are not caught.
const text::TextFormatRecord* ScriptStyleSheetImpl::lookupStyle(const char* selector)
{
    if (!m_sheet)
        return nullptr;
    OxmCore* core = m_sheet->core();
    ExceptionFrame frame(core);
    try {
        return m_sheet->formatForStyle(selector);
    } catch (const ScriptException&) {
        frame.beginCatch();
        m_sheet->reportUncaught(core->errors().pendingException());
        return nullptr;
    }
}

} // namespace coreplayer
