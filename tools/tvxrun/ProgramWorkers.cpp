#include "tools/tvxrun/ProgramWorkers.h"

#include "tools/tvxrun/BuiltinVm.h"
#include "tools/tvxrun/TvxRunner.h"
#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/ByteArrayTransfer.h"
#include "vm/builtins/workers/ScriptMessageCodec.h"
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
        BuiltinVm vm(gc, options);
        // Making the core is what makes the worker running.
        IsolateCoreAttachment attached(isolate, vm.core());
        WorkerBlockingScope blocking(vm.core(), &isolate.aggregate());
        Outcome outcome = runEntryScript(vm, m_code);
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
    , m_aggregate(Aggregate::create())
{
    m_aggregate->setObjectCodec(&ScriptMessageCodec::instance());
    m_aggregate->setWorkerLauncher(&m_launcher);
    m_primordial = m_aggregate->newIsolate(0);
    m_aggregate->setIsolateState(*m_primordial, IsolateState::Starting);
    m_attached.emplace(*m_primordial, core);
    m_blocking.emplace(core, m_aggregate.get());
}

void ProgramWorkers::shareBlock(const std::string& name, std::span<const uint8_t> bytes)
{
    ByteArrayBuffer buffer(m_core);
    if (!bytes.empty())
        buffer.write(bytes.data(), uint32_t(bytes.size()));
    KKgc::FixedHeapRef<ByteArrayTransfer> copy { ByteArrayTransfer::create(buffer) };
    m_primordial->setSharedProperty(name, MessageItem::shared(SharedItemKind::ByteArray, copy.get()));
}

void ProgramWorkers::finish()
{
    if (!m_attached)
        return;
    m_aggregate->shutdownAll();
    m_attached.reset();
    m_aggregate->endIsolate(*m_primordial);
    m_aggregate->waitAllTerminated();
    m_blocking.reset();
}

} // namespace qorex::tvxrun
