#pragma once
// A fresh VM on the builtin block, as the command-line tools use it: a page
// heap and collector of its own, a core with the XML environment hooks and
// an execution manager whose bytecode methods are verified and
// interpreted, and the builtin library with its first Toplevel. Natives the
// library does not bind yet raise Error 1001 when called.

#include "base/commandline/ToolOptions.h"
#include "vm/core/atoms/Atom.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace KKgc { class GC; }

namespace qorex {
class BuiltinRuntime;
class DomainEnv;
class Exception;
class OxmCore;
class ScriptEnv;
class String;
}

namespace qorex::tvxrun {

class ToolCore;

struct VmOptions {
    // The core's verbose words ("interp", "verify", ...), or empty.
    std::string verbose;
    // A collector mode (KKgc::GCConfig::kMode*), 0 for the default.
    uint32_t gcMode = 0;
    // The script time limit (zero: none): Error 1502 when it passes, the
    // uncatchable Error 1503 when the script runs on for another limit.
    std::chrono::milliseconds scriptTimeout {0};
};

class BuiltinVm {
public:
    explicit BuiltinVm(const VmOptions& options = {});
    // A VM of a worker's thread, on the collector the worker entered.
    BuiltinVm(KKgc::GC* gc, const VmOptions& options);
    ~BuiltinVm();
    BuiltinVm(const BuiltinVm&) = delete;
    BuiltinVm& operator=(const BuiltinVm&) = delete;

    OxmCore* core();
    ToolCore* toolCore();
    // Loads the library once; later calls do nothing. Run it inside an
    // ExceptionFrame's try: its errors are script errors.
    void loadLibrary();
    // Null until the library is loaded.
    BuiltinRuntime* runtime();
    // A domain environment below the library's, for a program's definitions.
    DomainEnv* programDomainEnv();
    // Keeps a program's entry script alive while the VM lives.
    void keepEntryScript(ScriptEnv* env);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The options the VM's tools share: "--verbose WORDS", "--timeout SECONDS"
// and "--gc greedy".
inline constexpr tools::OptionSpec kVmOptions[] = {
    { "verbose", "WORDS", "the VM's traces, comma-separated: interp (every instruction), verify, ..." },
    { "timeout", "SECONDS", "the script time limit, above 0 and up to a day (default: 15)" },
    { "gc", "MODE", "greedy: collection work on every allocation" },
};
// Takes them from a parsed command line into 'vm'; a bad value is reported,
// sets 'status' and answers false.
bool readVmOptions(const tools::ToolOptions& options, VmOptions& vm, int& status);


// A raised error as "<ErrorClass> #<id>", followed by ": <message>" when
// 'withMessage' and the id has one; "uncaught exception: <value>" for a
// thrown value that is not a builtin error.
std::string errorText(OxmCore* core, Exception* e, bool withMessage);
// The string as UTF-8 ("null" for a null string).
std::string utf8(String* s);
// A returned value as the tools print it: objects as the core formats them
// for diagnostics, other values converted to strings.
std::string valueText(OxmCore* core, Atom value);

} // namespace qorex::tvxrun
