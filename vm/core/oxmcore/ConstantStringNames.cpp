/*
 * Maps each constant-string slot to its text through one static table indexed by the enumerator's
 * value.
 */
#include "vm/core/oxmcore/ConstantStringNames.h"

#include <iterator>

namespace qorex {

namespace {

// Entries must stand in the enumerator order of ConstantString: NeedsDxns has value 22, so its
// text sits at index 22.
constexpr const char* kTexts[] = {
    "constructor", "", "true", "false", "undefined", "null", "toString", "toLocaleString", "valueOf", "value",
    "length", "object", "xml", "function", "boolean", "void", "number", "string", "uri", "prefix", "global",
    "callee", "NeedsDxns", "Version", "<anonymous>", "littleEndian", "bigEndian", "parent", "attribute", "comment",
    "processing-instruction", "element", "text", "attributeAdded", "attributeRemoved", "attributeChanged",
    "nodeAdded", "nodeRemoved", "nodeChanged", "namespaceAdded", "namespaceRemoved", "namespaceSet", "nameSet",
    "textSet", "localName", "index", "input", "emptyCtor", "Math", "Number", "*", ":", "_",
    "http://www.w3.org/XML/1998/namespace", "0", "Class$", "Vector.<Number>", "Vector.<int>", "Vector.<uint>",
    "Vector.<*>", "none", "new", "canstart", "starting", "running", "finishing", "terminated", "failed", "aborted",
    "exception", "ExecPolicy", "OSR",
};
// This catches a missing or extra text, but two swapped entries still pass.
static_assert(std::size(kTexts) == kConstantStringCount, "one text per slot");

} // namespace

// The index is not checked, so the argument must be a declared enumerator.
const char* constantStringText(ConstantString which)
{
    return kTexts[int32_t(which)];
}

} // namespace qorex
