/*
 * Runs the tokenizer over one string and copies each token into a script object as it comes, so no
 * tree is built here. Records stored before an error stay in the output object, and the result
 * then carries the error code.
 */
#include "legacy/natives/XMLTokensNatives.h"

#include "legacy/formats/XMLTokenizer16.h"
#include "legacy/natives/Preconversions.h"
#include "legacy/natives/Utf16Text.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <string>

namespace legacy {

namespace {

ScriptAtom stringAtom(ScriptHeap& heap, std::u16string_view units)
{
    ScriptAtom atom;
    // The text is passed as a C string, so it ends at its first zero.
    atom.setString(heap, utf8Of(units).c_str(), heap.contentVersion());
    return atom;
}

// The record of one token; it is stored before its members are made, so
// the output object holds it through every allocation that follows.
void storeRecord(ScriptHeap& heap, ScriptObject* out, uint32_t index, const XMLTokenizer16& tokenizer, const XMLToken16& token)
{
    ScriptObject* record = heap.makeObject();
    out->setElement(index, ScriptAtom::object(record));
    record->setNumberMemberByName("type", token.kind);
    record->setMemberByName("value", stringAtom(heap, tokenizer.textOf(token)));
    record->setBooleanMemberByName("empty", token.emptyElement);
    ScriptObject* attributes = heap.makeObject();
    record->setMemberByName("attrs", ScriptAtom::object(attributes));
    // Walking backwards sets b before a for a="1" b="2".
    for (auto a = token.attributes.rbegin(); a != token.attributes.rend(); ++a)
        attributes->setMemberByName(utf8Of(a->name), stringAtom(heap, a->value));
}

} // namespace

void XMLTokensNatives::call(NativeCall& call)
{
    if (call.id != 0 || call.args.size() != 3)
        return;
    // The text is converted before the output object is checked, so the conversion happens even
    // when the call then returns without a result.
    const PreconvertedArgs<1> text(call, { Preconversion::Primitive });
    ScriptObject* out = call.args[1].objectValue();
    if (!out)
        return;
    ScriptHeap& heap = call.heap;
    const bool ignoreWhite = atomToBoolean(call.args[2], heap.rules());
    const std::u16string source = utf16Of(atomToCString(text[0], heap.rules()));
    XMLTokenizer16 tokenizer;
    tokenizer.setInput(source.data(), source.size(), heap.contentVersion(), false, ignoreWhite);
    XMLToken16 token;
    int32_t status = 0;
    // The index counts stored tokens from 0 and moves only after a record is stored, so the
    // elements have no gaps.
    for (uint32_t index = 0;; ++index) {
        status = int32_t(tokenizer.next(token));
        if (status != int32_t(XMLResult::Token))
            break;
        storeRecord(heap, out, index, tokenizer, token);
    }
    call.result.setInt(heap, status == int32_t(XMLResult::End) ? 0 : status);
}

} // namespace legacy
