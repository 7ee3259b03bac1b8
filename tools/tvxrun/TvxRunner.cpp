#include "tools/tvxrun/TvxRunner.h"

#include "gc/collector/GC.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/enter/GCAutoEnter.h"
#include "gc/enter/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "gc/roots/GCRoot.h"
#include "gc/vmpi/VMPIThreads.h"
#include "scriptblocks/builtin/BuiltinBlockIds.h"
#include "tools/tvx/Assembler.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/builtins/xml/XMLEnvironmentHooks.h"
#include "vm/builtins/decls/BuiltinLibraryTables.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/errors/ErrorMessageFormat.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/OutputStream.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/exec/interpreter/InterpreterSupport.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace qorex::tvxrun {

namespace {

// Native stack kept free below the limit for what runs between two checks.
constexpr uintptr_t kStackReserve = 256 * 1024;

class StderrStream final : public OutputStream {
public:
    void writeText(const char* text) override { std::fputs(text, stderr); }
    void writeRun(const char* bytes, int32_t length) override { std::fwrite(bytes, 1, size_t(length), stderr); }
};

std::string utf8(String* s)
{
    if (!s)
        return "null";
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

std::string valueText(OxmCore* core, Atom value)
{
    return utf8(isObjectAtom(value) ? core->formatAtom(value) : core->atomToString(value));
}

std::string errorText(OxmCore* core, Exception* e)
{
    if (e->errorClassId() == Exception::kNoErrorClass)
        return "uncaught exception: " + valueText(core, e->atom());
    std::string text = std::string(builtinClassName(BuiltinClassId(e->errorClassId()))) + " #"
        + std::to_string(e->errorId());
    if (const char* message = findErrorMessage(e->errorId(), core->errorMessageTables())) {
        std::string a[3];
        for (int i = 0; i < 3; ++i)
            a[i] = e->errorArgument(i) ? utf8(e->errorArgument(i)) : std::string();
        text += ": ";
        formatErrorTemplate(text, message, a[0], a[1], a[2]);
    }
    return text;
}

} // namespace

std::vector<uint8_t> assembleProgram(std::string_view source, std::string* error)
{
    tvx::AssemblyResult assembled = tvx::assemble(source);
    if (!assembled.ok()) {
        *error = assembled.error;
        return {};
    }
    return tvx::writeBlock(assembled.block);
}

std::vector<uint8_t> readProgram(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return {};
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!path.ends_with(".tvxs"))
        return bytes;
    std::vector<uint8_t> block = assembleProgram(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
    if (!error->empty())
        *error = path + ": " + *error;
    return block;
}

// Everything one program runs on, made and torn down in order.
struct Runner::Vm {
    struct HeapScope {
        HeapScope()
        {
            KKgc::GCHeapConfig config;
            config.initialPages = 1024;
            KKgc::GCHeap::init(config);
        }
        ~HeapScope() { KKgc::GCHeap::destroy(); }
    };

    HeapScope heap;
    KKgc::HeapEnterFrame frame;
    KKgc::GC gc { KKgc::GCHeap::instance() };
    KKgc::GCAutoEnter enter { &gc };
    OxmCore core { &gc };
    StderrStream console;
    XMLEnvironmentHooks hooks;
    // The program's domain environment, its entry script, the library's domain.
    const void* rooted[3] = {};
    KKgc::GCRoot root { &gc, rooted, sizeof(rooted) };
    // Installed before the library is loaded, so that its methods get their entries too.
    std::unique_ptr<ExecutionManager> manager = ExecutionManager::install(&core);
    InterpreterSupport bytecode;
    std::unique_ptr<BuiltinRuntime> runtime;

    explicit Vm(std::string_view verbose)
    {
        core.setConsoleStream(&console);
        if (!verbose.empty())
            core.parseVerboseFlags(verbose);
        core.setStackLimit(VMPI_threadStackLimit() + kStackReserve);
        // Natives the library does not bind yet raise Error 1001 when called.
        core.configuration().allowUnboundNatives = true;
        hooks.setCore(&core);
        core.setHooks(&hooks);
        manager->setBytecodeSupport(&bytecode);
    }
    // The library loads inside the runner's exception frame: its errors are the program's outcome.
    void loadLibrary()
    {
        Domain* library = Domain::create(&core, nullptr);
        rooted[2] = library;
        runtime = std::make_unique<BuiltinRuntime>(&core, library, builtinLibraryTables());
        hooks.setDefaultToplevel(runtime->toplevel());
        // The program's definitions live in a domain below the library's.
        rooted[0] = DomainEnv::create(&core, Domain::create(&core, library), runtime->domainEnv());
    }
    ~Vm()
    {
        runtime.reset();
        manager.reset();
        core.setHooks(nullptr);
        core.setConsoleStream(nullptr);
    }
};

Runner::Runner(std::string_view verbose) : m_vm(std::make_unique<Vm>(verbose)) { }

Runner::~Runner() = default;

Outcome Runner::run(std::span<const uint8_t> block)
{
    OxmCore* core = &m_vm->core;
    ExceptionFrame frame(core);
    try {
        m_vm->loadLibrary();
        auto* domainEnv = static_cast<DomainEnv*>(const_cast<void*>(m_vm->rooted[0]));
        BlockLoader loader(core, m_vm->runtime->domains());
        ScriptEnv* env = loader.handleActionBlock(block, m_vm->runtime->toplevel(), domainEnv, nullptr, kMaxApiVersion);
        m_vm->rooted[1] = env;
        Atom result = kUndefinedAtom;
        env->initGlobal(&result);
        return {Outcome::Kind::Returned, valueText(core, result)};
    } catch (const ScriptException&) {
        frame.beginCatch();
        return {Outcome::Kind::Raised, errorText(core, core->pendingException())};
    }
}

} // namespace qorex::tvxrun
