// tvxrun [--verbose WORDS] [--timeout SECONDS] [--gc greedy] [--full-teardown]
// PROGRAM [BLOCK...]: runs a TVX program (assembly text ending in ".tvxs", or a
// binary block) and prints what its entry script returns, or the uncaught
// error. Each further BLOCK (of either form) is offered to the program as a
// ByteArray shared property of its worker, named by the file's name
// (Worker.current.getSharedProperty("echo.tvxs")), for the program to start
// as a worker. The script time limit is 15 seconds unless --timeout gives
// another; --gc=greedy runs collection work on every allocation. Once the
// outcome is printed the process ends without tearing the VM down (the
// collector's last sweep and finalizers, the page heap's release), work the
// ending process makes moot; --full-teardown, and every sanitizer build, tear
// it all down first, for the leak checks. Exit
// status: 0 returned, 1 uncaught error, 2 a program that could not be read
// or assembled, or a usage error, 3 the heap limit was reached.

#include "base/commandline/ToolOptions.h"
#include "gc/heap/HeapAbort.h"
#include "tools/tvxrun/TvxRunner.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr qorex::tools::OptionSpec kOptions[] = {
    { "full-teardown", "", "tear the VM down before ending (always in sanitizer builds)" },
};

constexpr std::string_view kExamples[] = {
    "tvxrun examples/fib.tvxs",
    "tvxrun examples/workers.tvxs examples/echo_worker.tvxs",
};

constexpr qorex::tools::ToolSpec kSpec {
    .name = "tvxrun",
    .arguments = "PROGRAM.tvxs|PROGRAM.tvx [BLOCK...]",
    .about = "Runs a TVX program and prints what its entry script returns, or the uncaught error; each BLOCK is\n"
             "offered to it as a shared property of its worker, named by the file's name.",
    .examples = kExamples,
    .options = kOptions,
    .sharedOptions = qorex::tvxrun::kVmOptions,
    .minArguments = 1,
};

} // namespace

static int runTool(int argc, char** argv)
{
    int status = 0;
    const std::optional<qorex::tools::ToolOptions> command = qorex::tools::ToolOptions::parse(kSpec, argc, argv, status);
    if (!command)
        return status;
    qorex::tvxrun::VmOptions options;
    options.scriptTimeout = std::chrono::seconds(15);
    if (!qorex::tvxrun::readVmOptions(*command, options, status))
        return status;
    const bool fullTeardown = kSanitized || command->has("full-teardown");
    const std::vector<std::string>& paths = command->arguments();
    std::string error;
    std::vector<std::vector<uint8_t>> blocks;
    for (const std::string& path : paths) {
        blocks.push_back(qorex::tvxrun::readProgram(path, &error));
        if (!error.empty())
            return qorex::tools::fail(kSpec.name, error, 2);
    }
    // Not unwound by an abort: the aborted heap is never torn down.
    auto* runner = new qorex::tvxrun::Runner(options);
    for (size_t i = 1; i < paths.size(); ++i)
        runner->addBlock(std::filesystem::path(paths[i]).filename().string(), std::move(blocks[i]));
    qorex::tvxrun::Outcome outcome;
    try {
        outcome = runner->run(blocks[0]);
    } catch (const KKgc::HeapAbort&) {
        KKgc::endProcessAfterHeapAbort("tvxrun");
    }
    if (fullTeardown)
        delete runner;
    std::FILE* out = outcome.kind == qorex::tvxrun::Outcome::Kind::Returned ? stdout : stderr;
    std::fprintf(out, "%s\n", outcome.text.c_str());
    if (fullTeardown)
        return outcome.exitCode();
    // The workers have ended; the watchdog's thread ends with the process.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(outcome.exitCode());
}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
