// XML documents read by the legacy XML class from any text and written
// back. What must hold:
// - the status is 0 or one of the parse's codes (-2 to -10, never -7);
// - a deep copy of the document's nodes writes the same text;
// - a document that read cleanly (status 0), written and read again, reads
//   cleanly and writes the same text, unless a name holds what the writer
//   passes on unchanged and the reader splits at (white space, quotes,
//   angle brackets, "=", "/", and "&" in attribute names, which are
//   decoded), the text holds a zero unit (where the reader stops), content
//   below version 7 (a line break in an attribute value ends it), or white
//   space alone between tags is dropped.
// The first byte picks the version (5 to 12) and ignoreWhite; the rest is
// the document, as UTF-8.

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/LegacyHeapWorld.h"
#include "legacy/natives/Utf16Text.h"
#include "legacy/natives/XMLNatives.h"
#include "legacy/natives/XMLNode.h"
#include "legacy/natives/XMLText.h"
#include "legacy/natives/XMLTree.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using legacy::TV2XMLDocument;
using legacy::TV2XMLNode;

bool splitsWhenRead(std::u16string_view name, bool attribute)
{
    for (char16_t c : name)
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'<' || c == u'>' || c == u'=' || c == u'"'
            || c == u'\'' || c == u'/' || (attribute && c == u'&'))
            return true;
    return false;
}

// Whether every name in the tree reads back as itself.
bool namesReadBack(TV2XMLNode* root)
{
    std::vector<TV2XMLNode*> pending { root };
    while (!pending.empty()) {
        TV2XMLNode* node = pending.back();
        pending.pop_back();
        if (const auto name = node->name(); name && splitsWhenRead(*name, false))
            return false;
        if (legacy::ScriptObject* attributes = node->attributes()) {
            legacy::ScriptVariableIterator members(*attributes);
            while (const legacy::ScriptVariable* member = members.next())
                if (!member->isEmpty() && splitsWhenRead(legacy::utf16Of(member->name->text), true))
                    return false;
        }
        for (TV2XMLNode* child : node->children())
            pending.push_back(child);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    const int32_t version = 5 + (data[0] & 7);
    const bool ignoreWhite = data[0] & 8;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    fuzz::LegacyHeapWorld world(version);
    legacy::ScriptHeap& heap = world.heap;

    legacy::ScriptObject* object = heap.makeObject();
    legacy::xmltree::makeInstanceOfGlobal(heap, object, "XML");
    fuzz::fuzzCheck(legacy::makeXmlDocument(heap, object, ""));
    TV2XMLDocument* document = legacy::xmlDocumentOf(object);
    fuzz::fuzzCheck(document != nullptr);
    document->ignoreWhiteState = ignoreWhite ? TV2XMLDocument::kIgnoreWhite : TV2XMLDocument::kKeepWhite;
    legacy::xmltext::parse(heap, document, legacy::utf16Of(text));
    const int32_t status = document->status;
    fuzz::fuzzCheck(status <= 0 && status >= legacy::xmltext::kUnmatchedEndTag && status != -1 && status != -7);

    const std::u16string written = legacy::xmltext::serialize(heap, document);
    TV2XMLNode* copy = legacy::xmltree::cloneNode(heap, document, true);
    fuzz::fuzzCheck(legacy::xmltext::serialize(heap, copy) == written);

    const std::u16string whole = legacy::xmltext::documentToString(heap, document);
    if (status != 0 || ignoreWhite || version < 7 || whole.find(u'\0') != std::u16string::npos || !namesReadBack(document))
        return 0;
    TV2XMLDocument* again = TV2XMLDocument::make(heap);
    again->ignoreWhiteState = TV2XMLDocument::kKeepWhite;
    legacy::xmltext::parse(heap, again, whole);
    fuzz::fuzzCheck(again->status == 0);
    fuzz::fuzzCheck(legacy::xmltext::documentToString(heap, again) == whole);
    return 0;
}
