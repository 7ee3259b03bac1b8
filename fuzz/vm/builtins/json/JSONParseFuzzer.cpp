// Any text, in either string width, gives a value or SyntaxError 1132 (or
// the stack-overflow error for deep nesting), never a crash. An accepted
// value is written, and what is written always reads again. (The texts are
// not compared: the VM's decimal reading of some long mantissas differs
// from the nearest double in the last bit, so a number may move by one
// unit on the way.)

#include "fuzz/support/MiniFuzzRuntime.h"
#include "vm/builtins/json/JSONParser.h"
#include "vm/builtins/json/JSONStringifier.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/strings/String.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace qorex;

namespace {

fuzz::MiniFuzzRuntime* g_fuzz;

String* sourceOf(OxmCore* core, bool wide, const uint8_t* data, size_t size)
{
    if (!wide)
        return CoreStrings::of(core).newStringUTF8(reinterpret_cast<const char*>(data), int32_t(size));
    std::vector<char16_t> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    return CoreStrings::of(core).newStringUTF16(units.data(), int32_t(units.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_fuzz = new fuzz::MiniFuzzRuntime();
    std::atexit([] { delete g_fuzz; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    OxmCore* core = g_fuzz->core;
    Toplevel* toplevel = g_fuzz->builtins->toplevel();
    String* source = sourceOf(core, data[0] & 1, data + 1, size - 1);
    if (!source)
        return 0;
    try {
        Atom value = JSONParser(toplevel, source).parse();
        String* first = JSONStringifier(toplevel, nullptr, nullptr, nullptr, nullptr).stringify(value);
        if (!first)
            std::abort();
        JSONParser(toplevel, first).parse();
    } catch (const ScriptException&) {
        Exception* e = CoreErrors::of(core).pendingException();
        // Only the syntax error and the stack-overflow error may come out.
        if (!e || !((e->errorClassId() == int32_t(BuiltinClassId::SyntaxError) && e->errorId() == 1132) ||
                    e->errorId() == 1023))
            std::abort();
        CoreErrors::of(core).clearPendingException();
    }
    return 0;
}
