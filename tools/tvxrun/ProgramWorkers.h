#pragma once
// The workers of one program: its aggregate with the object codec, the
// program's own thread as the primordial worker, and a launcher that runs
// a worker's code bytes as a TVX block on a VM of the worker's own (its
// thread, collector, core and builtin library). A worker whose entry
// script raises (other than by being terminated) prints
// "worker <id>: <error>" on stderr and ends in the exception state.
//
// Further blocks of the program are offered to it as ByteArray shared
// properties of the primordial worker, under their names.

#include "vm/builtins/workers/PrimordialWorker.h"
#include "vm/exec/workers/Isolate.h"

#include <cstdint>
#include <span>
#include <string>

namespace qorex {
class OxmCore;
}

namespace qorex::tvxrun {

class BlockLauncher final : public WorkerLauncher {
public:
    explicit BlockLauncher(std::string verbose) : m_verbose(std::move(verbose)) { }
    std::unique_ptr<WorkerEntry> entryFor(std::vector<uint8_t> code) override;

private:
    std::string m_verbose;
};

class ProgramWorkers {
public:
    // 'core' is the program's; the calling thread is the primordial worker
    // until finish().
    ProgramWorkers(OxmCore* core, std::string verbose);
    ~ProgramWorkers() = default;
    ProgramWorkers(const ProgramWorkers&) = delete;
    ProgramWorkers& operator=(const ProgramWorkers&) = delete;

    // The bytes as the ByteArray shared property 'name' of the primordial worker.
    void shareBlock(const std::string& name, std::span<const uint8_t> bytes);
    // Asks every worker to end and waits for their threads.
    void finish();

private:
    OxmCore* m_core;
    BlockLauncher m_launcher;
    PrimordialWorker m_primordial;
};

} // namespace qorex::tvxrun
