/*
 * Turns a program file or assembly text into block bytes, and runs such a block on a VM with its
 * workers. The readers report failure through 'error' and an empty vector, while a run turns
 * script exceptions into an Outcome. Runner::run creates the workers, shares the added blocks with
 * them, runs the entry script and then finishes the workers, so addBlock has an effect only before
 * run.
 */
#include "tools/tvxrun/TvxRunner.h"

#include "tools/tvx/Assembler.h"
#include "tools/tvx/TvxWriter.h"
#include "tools/tvxrun/BuiltinVm.h"
#include "tools/tvxrun/ProgramWorkers.h"
#include "tools/tvxrun/ToolCore.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/tvx/TvxFormat.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace qorex::tvxrun {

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
    std::string reason;
    const std::optional<std::string> file = tools::readFileBytes(path, reason);
    if (!file) {
        *error = path + ": cannot read: " + reason;
        return {};
    }
    std::vector<uint8_t> bytes(file->begin(), file->end());
    if (!path.ends_with(".tvxs")) {
        // A binary block opens with its version word (minor, then major) or
        // with 0, the reference form of a compiled block.
        const uint32_t version = bytes.size() < 4 ? 1 : uint32_t(bytes[0] | bytes[1] << 8) | uint32_t(bytes[2] | bytes[3] << 8) << 16;
        // Bytes 10 00 2E 00 give 0x002E0010, major 46 over minor 16. A file under four bytes gets
        // 1 and not 0, because 0 would pass as the reference form.
        if (version != kTvxVersion46_16 && version != kTvxVersion47_12 && version != 0) {
            *error = path + ": not a TVX block (no TVX version word; assembly text ends in .tvxs)";
            return {};
        }
        return bytes;
    }
    std::vector<uint8_t> block = assembleProgram(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
    // Text in 'error' is the only failure sign looked at here, so the caller must pass it in
    // empty.
    if (!error->empty())
        *error = path + ": " + *error;
    return block;
}

Outcome runEntryScript(BuiltinVm& vm, std::span<const uint8_t> block)
{
    OxmCore* core = vm.core();
    ExceptionFrame frame(core);
    try {
        // The load stands inside the try, so a script exception raised by the library also becomes
        // a Raised outcome.
        vm.loadLibrary();
        BuiltinRuntime* runtime = vm.runtime();
        BlockLoader loader(core, runtime->domains());
        ScriptEnv* env = loader.handleActionBlock(block, runtime->toplevel(), vm.programDomainEnv(), nullptr,
                                                  kMaxApiVersion);
        vm.keepEntryScript(env);
        Atom result = kUndefinedAtom;
        {
            // The time limit counts the script's run, not the library's
            // load before it: every call checks it, the entry's first.
            ScriptTimerScope timer(vm.toolCore());
            env->initGlobal(&result);
        }
        // The timer's scope has closed by now, but the try has not: a script exception from
        // valueText is reported as Raised too.
        return {Outcome::Kind::Returned, valueText(core, result)};
    } catch (const ScriptException&) {
        frame.beginCatch();
        return {Outcome::Kind::Raised, errorText(core, CoreErrors::of(core).pendingException(), true)};
    }
}

Runner::Runner(const VmOptions& options) : m_verbose(options.verbose), m_vm(std::make_unique<BuiltinVm>(options)) { }

Runner::~Runner() = default;

void Runner::addBlock(std::string name, std::vector<uint8_t> block) { m_blocks.emplace_back(std::move(name), std::move(block)); }

Outcome Runner::run(std::span<const uint8_t> block)
{
    ProgramWorkers workers(m_vm->core(), m_verbose);
    for (const auto& [name, bytes] : m_blocks)
        workers.shareBlock(name, bytes);
    // Script exceptions come back as an Outcome, so finish() is still reached after them; a C++
    // exception of another type skips it.
    Outcome outcome = runEntryScript(*m_vm, block);
    workers.finish();
    return outcome;
}

} // namespace qorex::tvxrun
