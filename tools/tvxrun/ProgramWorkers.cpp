/*
 * Runs blocks of code as workers, each on its own VM, and hands further blocks to the program as
 * shared properties. The launcher turns code bytes into a BlockEntry, whose run method builds the
 * VM, attaches it to the isolate and executes the entry script.
 */
#include "tools/tvxrun/ProgramWorkers.h"

#include "tools/tvxrun/BuiltinVm.h"
#include "tools/tvxrun/TvxRunner.h"
#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/ByteArrayTransfer.h"
#include "vm/exec/workers/MessageItem.h"

#include <cstdio>
#include <vector>

namespace qorex::tvxrun {

namespace {

class BlockEntry final : public WorkerEntry {
public:
    BlockEntry(std::vector<uint8_t> code, const std::string& verbose) : m_code(std::move(code)), m_verbose(verbose) { }

    void run(Isolate& isolate, KKgc::GC* gc) override
    {
        VmOptions options;
        options.verbose = m_verbose;
        // Only the verbose words are passed on, so a worker's scripts have no time limit. The VM
        // is declared before the attachment and the blocking scope, so both end while its core
        // still exists.
        BuiltinVm vm(gc, options);
        // Making the core is what makes the worker running.
        IsolateCoreAttachment attached(isolate, vm.core());
        WorkerBlockingScope blocking(vm.core(), &isolate.aggregate());
        Outcome outcome = runEntryScript(vm, m_code);
        // A terminated worker also ends without a returned value, but that is neither reported nor
        // marked as an exception.
        if (outcome.kind == Outcome::Kind::Returned || isolate.isInterrupted())
            return;
        std::fprintf(stderr, "worker %d: %s\n", int(isolate.id()), outcome.text.c_str());
        isolate.aggregate().setIsolateState(isolate, IsolateState::Exception);
    }

private:
    std::vector<uint8_t> m_code;
    std::string m_verbose;
};

} // namespace

std::unique_ptr<WorkerEntry> BlockLauncher::entryFor(std::vector<uint8_t> code)
{
    return std::make_unique<BlockEntry>(std::move(code), m_verbose);
}

ProgramWorkers::ProgramWorkers(OxmCore* core, std::string verbose)
    : m_core(core)
    , m_launcher(std::move(verbose))
    , m_primordial(core, &m_launcher)
{
}

void ProgramWorkers::shareBlock(const std::string& name, std::span<const uint8_t> bytes)
{
    ByteArrayBuffer buffer(m_core);
    // An empty block skips the write and is still shared, as an empty ByteArray.
    if (!bytes.empty())
        buffer.write(bytes.data(), uint32_t(bytes.size()));
    // Holds the transfer until the shared property has been set.
    KKgc::FixedHeapRef<ByteArrayTransfer> copy { ByteArrayTransfer::create(buffer) };
    m_primordial.isolate().setSharedProperty(name, MessageItem::shared(SharedItemKind::ByteArray, copy.get()));
}

void ProgramWorkers::finish()
{
    m_primordial.finish(true);
}

} // namespace qorex::tvxrun
