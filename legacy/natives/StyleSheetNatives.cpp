/*
 * Serves script calls on a style sheet object by passing the first argument's text to the css
 * parsers and turning their results into heap values. A call goes through its checks in a fixed
 * order: receiver, constructor and update ids, id range, argument count, then the argument's kind.
 * Text is parsed only after all of them.
 */
#include "legacy/natives/StyleSheetNatives.h"

#include "legacy/natives/NativeCallPath.h"
#include "legacy/natives/StyleSheetText.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

namespace legacy {

namespace {

// Each selector an object of its declarations (strings), in rule order.
ScriptAtom styleObject(ScriptHeap& heap, const std::vector<css::StyleRule>& rules)
{
    ScriptObject* sheet = heap.makeObject();
    for (const css::StyleRule& rule : rules) {
        ScriptObject* style = heap.makeObject();
        for (const auto& [name, value] : rule.declarations)
            style->setMemberByName(name, heap.string(value));
        // parseStyleRules gives each selector once, with its last declarations, so no member set
        // here replaces another.
        sheet->setMemberByName(rule.selector, ScriptAtom::object(style));
    }
    return ScriptAtom::object(sheet);
}

} // namespace

void StyleSheetNatives::call(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    ScriptObject* self = call.thisObject;
    if (!self)
        return;
    if (call.id == 0) {
        // Only a plain object changes kind; one that already has another kind keeps it.
        if (call.isConstruct && self->isPlainObject())
            self->setKind(ScriptObject::kStyleSheetKind);
        return;
    }
    if (call.id == kUpdate) {
        m_path.restyleFields(*self);
        return;
    }
    if (call.id < 101 || call.id > 103)
        return;
    if (call.args.empty()) {
        call.result = ScriptAtom::null();
        return;
    }
    // An object other than a String gives no text (the strict conversion
    // reports it): no style rules (undefined), no font list or colour (null).
    const ScriptObject* given = call.args[0].value().objectValue();
    const bool noText = given && given->kind() != ScriptObject::kStringKind;
    const std::string text = atomToCStringStrict(call.args[0], heap.rules());
    if (noText) {
        if (call.id != 101)
            call.result = ScriptAtom::null();
        return;
    }
    switch (call.id) {
    case 101: {
        const auto rules = css::parseStyleRules(text, heap.contentVersion());
        // Empty text is not an error: the parser returns an empty list, and the answer is an
        // object without members.
        call.result = rules ? styleObject(heap, *rules) : ScriptAtom::null();
        return;
    }
    case 102: call.result = heap.string(css::mapFontFamilies(text)); return;
    case 103: {
        const auto color = css::parseHexColor(text);
        call.result = ScriptAtom::null();
        // Tests whether a colour was read, not its value, so "#000000" answers 0 and not null.
        if (color)
            call.result.setNumber(heap, double(*color));
        return;
    }
    }
}

} // namespace legacy
