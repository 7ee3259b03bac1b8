/*
 * Builds a complete VM inside one State object, loads the builtin library into it on request, and
 * turns tool options and script outcomes into values and text. The State constructor wires
 * console, hooks and execution manager into the core before library code can exist; loadLibrary
 * then fills the runtime and the rooted slots that programDomainEnv and keepEntryScript use. The
 * text functions share no state with the VM object: they work on the core passed in, and errorText
 * falls back on thrownErrorText and then valueText when no builtin error was recorded.
 */
#include "tools/tvxrun/BuiltinVm.h"

#include "gc/collector/GC.h"
#include "gc/config/GCConfig.h"
#include "gc/roots/GCRoot.h"
#include "tools/tvxrun/ToolCore.h"
#include "tools/tvxrun/ToolHeap.h"
#include "vm/builtins/xml/XMLEnvironmentHooks.h"
#include "vm/builtins/decls/BuiltinLibraryTables.h"
#include "vm/core/coreservices/CoreDiagnostics.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/errors/ErrorMessageFormat.h"
#include "vm/core/errorobjects/ErrorObject.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/printer/OutputStream.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/exec/interpreter/InterpreterSupport.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace qorex::tvxrun {

namespace {

// Goes to stderr so that the core's console text stays apart from a result printed on stdout. A
// run is written by its length, since it need not end in a zero byte.
class StderrStream final : public OutputStream {
public:
    void writeText(const char* text) override { std::fputs(text, stderr); }
    void writeRun(const char* bytes, int32_t length) override { std::fwrite(bytes, 1, size_t(length), stderr); }
};

} // namespace

// Everything the VM runs on, made and torn down in order.
struct BuiltinVm::State {
    std::unique_ptr<ToolHeap> own;   // null on a worker's thread, which brings its collector
    // Declared after the heap it may run on, so it is destroyed before that heap; everything below
    // refers to the core and goes before it.
    ToolCore core;
    StderrStream console;
    XMLEnvironmentHooks hooks;
    // The program's domain environment, its entry script, the library's domain.
    const void* rooted[3] = {};
    // Registers the array itself, not its present contents, so slots filled later are covered
    // without another registration.
    KKgc::GCRoot root { core.gc(), rooted, sizeof(rooted) };
    // Installed before the library is loaded, so that its methods get their entries too.
    std::unique_ptr<ExecutionManager> manager = ExecutionManager::install(&core);
    InterpreterSupport bytecode;
    std::unique_ptr<BuiltinRuntime> runtime;

    // With a worker's collector no heap is made and options.gcMode has no effect, because the
    // collector already exists.
    State(const VmOptions& options, KKgc::GC* workerGc)
        : own(workerGc ? nullptr : std::make_unique<ToolHeap>(options.gcMode))
        , core(workerGc ? workerGc : &own->gc, options.scriptTimeout)
    {
        core.setConsoleStream(&console);
        if (!options.verbose.empty())
            core.parseVerboseFlags(options.verbose);
        // The limit belongs to the calling thread's stack, so the VM has to be constructed on the
        // thread that will run its scripts.
        core.interrupts().setStackLimitForCallingThread();
        core.configuration().allowUnboundNatives = true;
        hooks.setCore(&core);
        core.setHooks(&hooks);
        manager->setBytecodeSupport(&bytecode);
    }
    ~State()
    {
        // The runtime goes first, while the manager and core it was loaded on still exist. The
        // manager is reset here because it is declared before the bytecode support it points to,
        // and would otherwise outlive it. Hooks and console are detached because those members die
        // before the core does.
        runtime.reset();
        manager.reset();
        core.setHooks(nullptr);
        core.setConsoleStream(nullptr);
    }
};

BuiltinVm::BuiltinVm(const VmOptions& options) : m_state(std::make_unique<State>(options, nullptr)) { }

BuiltinVm::BuiltinVm(KKgc::GC* gc, const VmOptions& options) : m_state(std::make_unique<State>(options, gc)) { }

// Defaulted here, where State is a complete type, as unique_ptr needs to delete it.
BuiltinVm::~BuiltinVm() = default;

OxmCore* BuiltinVm::core() { return &m_state->core; }

ToolCore* BuiltinVm::toolCore() { return &m_state->core; }

void BuiltinVm::loadLibrary()
{
    State& s = *m_state;
    if (s.runtime)
        return;
    Domain* library = Domain::create(&s.core, nullptr);
    // Rooted before the runtime is built, because that allocates and may start a collection.
    s.rooted[2] = library;
    s.runtime = std::make_unique<BuiltinRuntime>(&s.core, library, builtinLibraryTables());
    s.hooks.setDefaultToplevel(s.runtime->toplevel());
    // A program's definitions live in a domain below the library's.
    s.rooted[0] = DomainEnv::create(&s.core, Domain::create(&s.core, library), s.runtime->domainEnv());
}

BuiltinRuntime* BuiltinVm::runtime() { return m_state->runtime.get(); }

DomainEnv* BuiltinVm::programDomainEnv()
{
    // Null until loadLibrary has filled the slot.
    return static_cast<DomainEnv*>(const_cast<void*>(m_state->rooted[0]));
}

// There is one slot, so a second call replaces the first script, which this root then no longer
// keeps alive.
void BuiltinVm::keepEntryScript(ScriptEnv* env) { m_state->rooted[1] = env; }

bool readVmOptions(const tools::ToolOptions& options, VmOptions& vm, int& status)
{
    // Fields of vm are written only for options that were given, so the defaults a caller set
    // beforehand stand.
    if (std::optional<std::string> words = options.value("verbose"))
        vm.verbose = *words;
    std::string mode;
    if (!options.choice("gc", { "greedy" }, mode, status))
        return false;
    if (mode == "greedy")
        vm.gcMode = KKgc::GCConfig::kModeGreedy;
    double seconds = 0;
    // Up to a day: beyond that the limit means nothing to a command-line run.
    if (!options.number("timeout", 0.001, 86400, seconds, status))
        return false;
    // The accepted minimum is 0.001, so zero here means no value was given. Rounding up keeps
    // fractions of a millisecond: 0.0015 seconds becomes 2 ms. The result is at least 1, never the
    // 0 that would turn the limit off.
    if (seconds > 0)
        vm.scriptTimeout = std::chrono::milliseconds(int64_t(std::ceil(seconds * 1000)));
    return true;
}

std::string utf8(String* s)
{
    if (!s)
        return "null";
    StringUtf8Copy copy(s);
    // Built with the explicit length, so a zero character inside the string does not cut it short.
    return std::string(copy.data(), size_t(copy.length()));
}

std::string valueText(OxmCore* core, Atom value)
{
    return utf8(isObjectAtom(value) ? core->diagnostics().formatAtom(value) : core->atomToString(value));
}

namespace {

// An error object of a class outside the builtin library (the player's
// SecurityError) thrown as it is: "<Class> #<errorID>", with ": <message>"
// after it when asked; nothing for a value that is no error object.
std::optional<std::string> thrownErrorText(OxmCore* core, Atom value, bool withMessage)
{
    // The tag is checked first, because only an object atom may be read as an object pointer.
    ErrorObject* error = isObjectAtom(value) ? dynamic_cast<ErrorObject*>(atomPointer<OxmObject>(value)) : nullptr;
    if (!error || !error->traits() || !error->traits()->name())
        return std::nullopt;
    Toplevel* toplevel = error->toplevel();
    auto property = [&](const char* name) {
        return toplevel->getPublicProperty(value, core->strings().internStringLatin1(name));
    };
    const Atom id = property("errorID");
    std::string text = utf8(error->traits()->name());
    // The id is read as a public property and may hold something other than a number; the text is
    // then the class name without "#".
    if (isNumberAtom(id))
        text += " #" + std::to_string(int64_t(numberAtomValue(id)));
    if (withMessage)
        text += ": " + utf8(core->atomToString(property("message")));
    return text;
}

} // namespace

std::string errorText(OxmCore* core, Exception* e, bool withMessage)
{
    // No builtin class was recorded, so the thrown value itself is all there is to describe.
    if (e->errorClassId() == Exception::kNoErrorClass) {
        if (std::optional<std::string> text = thrownErrorText(core, e->atom(), withMessage))
            return *text;
        return "uncaught exception: " + valueText(core, e->atom());
    }
    std::string text = std::string(builtinClassName(BuiltinClassId(e->errorClassId()))) + " #"
        + std::to_string(e->errorId());
    // Stays null when no message was asked for or the id has none; the text then ends after the
    // number, as in "Error #1502".
    const char* message = withMessage ? findErrorMessage(e->errorId(), core->errorMessageTables()) : nullptr;
    if (message) {
        std::string a[3];
        // Missing arguments become empty text here, since utf8 would put the word "null" into the
        // message.
        for (int i = 0; i < 3; ++i)
            a[i] = e->errorArgument(i) ? utf8(e->errorArgument(i)) : std::string();
        text += ": ";
        formatErrorTemplate(text, message, a[0], a[1], a[2]);
    }
    return text;
}

} // namespace qorex::tvxrun
