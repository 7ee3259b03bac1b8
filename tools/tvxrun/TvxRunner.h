#pragma once
// Runs a TVX program on a fresh VM: the builtin block (natives it does not
// bind yet raise Error 1001 when called), an execution manager whose
// bytecode methods are verified and interpreted, and the program's block
// loaded into a domain below the builtin one. The entry script (the
// block's last) runs; what it returns, or the uncaught error, becomes the
// outcome's text.
//
// A program is TVX assembly text (docs/tvx-assembler.md) or a binary block.
// Its thread is the primordial worker of the program's workers; further
// blocks given to the runner are offered to it as ByteArray shared
// properties of that worker, for WorkerDomain.createWorker. When the entry
// script has returned, every worker is asked to end and waited for.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/tvxrun/BuiltinVm.h"

namespace qorex::tvxrun {

struct Outcome {
    enum class Kind { Returned, Raised, BadProgram };
    Kind kind;
    // The returned value as text; "<ErrorClass> #<id>: <message>" or
    // "uncaught exception: <value>"; the reason a program was refused.
    std::string text;
    int exitCode() const { return kind == Kind::Returned ? 0 : kind == Kind::Raised ? 1 : 2; }
};

// The block of a program file: assembled when the name ends in ".tvxs",
// else read as it is. Empty with 'error' set when that fails.
std::vector<uint8_t> readProgram(const std::string& path, std::string* error);
// The block of assembly text: empty with 'error' ("line N: ...") when it does not assemble.
std::vector<uint8_t> assembleProgram(std::string_view source, std::string* error);

// Loads the block into the VM (its library loaded first) and runs its entry script.
Outcome runEntryScript(BuiltinVm& vm, std::span<const uint8_t> block);

class Runner {
public:
    // Workers get the same verbose words.
    explicit Runner(const VmOptions& options = {});
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Offers 'block' to the program as the shared property 'name'.
    void addBlock(std::string name, std::vector<uint8_t> block);
    // Loads the block and runs its entry script, under the script time
    // limit. One program per runner. An out-of-memory abort leaves as
    // KKgc::HeapAbort; the runner must not be destroyed after it.
    Outcome run(std::span<const uint8_t> block);

private:
    std::string m_verbose;
    std::unique_ptr<BuiltinVm> m_vm;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_blocks;
};

} // namespace qorex::tvxrun
