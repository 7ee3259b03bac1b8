// Any text, in either string width and under any settings, gives a tree or
// a script error, never a crash. An accepted tree is written, read again
// (which may fail: names are written as stored), and always equals its copy;
// a tree too deep for the stack budget raises the stack-overflow error there.
// The same text also goes through the XML and XMLList value conversions.

#include "fuzz/support/BareFuzzCore.h"
#include "vm/builtins/e4x/E4XNode.h"
#include "vm/builtins/e4x/E4XSerializer.h"
#include "vm/builtins/e4x/E4XTreeBuilder.h"
#include "vm/builtins/e4x/E4XValueParsing.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace qorex;

namespace {

fuzz::BareFuzzCore* g_fuzz;

String* sourceOf(OxmCore* core, bool wide, const uint8_t* data, size_t size)
{
    if (!wide)
        return core->strings().newStringLatin1(reinterpret_cast<const char*>(data), int32_t(size));
    std::vector<char16_t> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    return core->strings().newStringUTF16(units.data(), int32_t(units.size()));
}

template<class Parse>
E4XNode* parseOrNull(OxmCore* core, Parse parse)
{
    try {
        return parse();
    } catch (const ScriptException&) {
        core->errors().clearPendingException();
        return nullptr;
    }
}

E4XNode* parseOrNull(OxmCore* core, String* source, const E4XParseOptions& options)
{
    return parseOrNull(core, [&] { return parseE4XTree(core, source, options); });
}

// The conversions parse with a wrapper; a value node has no parent, list items are the wrapper's children.
void convertValues(OxmCore* core, String* source, E4XParseOptions options)
{
    options.defaultNamespace = core->namespaces().defaultXmlNamespace();
    if (E4XNode* value = parseOrNull(core, [&] { return parseE4XValue(core, source, options); })) {
        if (value->getParent())
            __builtin_trap();
    }
    E4XNode* wrapper = parseOrNull(core, [&] { return parseE4XListWrapper(core, source, options); });
    for (uint32_t i = 0, n = wrapper ? wrapper->childCount() : 0; i < n; ++i) {
        if (wrapper->childAt(i)->getParent() != wrapper)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_fuzz = new fuzz::BareFuzzCore(1024 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    OxmCore* core = g_fuzz->core;
    uint8_t flags = data[0];
    E4XParseOptions options;
    options.settings.ignoreComments = flags & 1;
    options.settings.ignoreProcessingInstructions = flags & 2;
    options.settings.ignoreWhitespace = flags & 4;
    options.settings.prettyIndent = (flags & 8) ? -1 : int32_t(data[1] % 5);
    options.compatibility.low = (flags & 16) ? 0xFFFF : 0;
    options.defaultNamespace = (flags & 32) ? core->namespaces().defaultXmlNamespace() : nullptr;
    String* source = sourceOf(core, flags & 64, data + 2, size - 2);
    convertValues(core, source, options);

    E4XNode* root = parseOrNull(core, source, options);
    if (!root)
        return 0;
    try {
        String* text = e4xToXMLString(core, root, options.settings);
        (void)e4xToString(core, root, options.settings);
        (void)parseOrNull(core, text, options);
        XMLSettings keepAll = options.settings;
        keepAll.ignoreComments = keepAll.ignoreProcessingInstructions = false;
        E4XNode* copy = root->deepCopy(core, keepAll);
        if (!copy->deepEquals(core, root))
            __builtin_trap();
    } catch (const ScriptException&) {
        core->errors().clearPendingException();
    }
    return 0;
}
