// tvxrun [--verbose=WORDS] [--timeout SECONDS] [--gc=greedy] [--full-teardown]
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
// or assembled, 3 the heap limit was reached, 64 usage.

#include "gc/enter/HeapAbort.h"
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

} // namespace

int main(int argc, char** argv)
{
    qorex::tvxrun::VmOptions options;
    options.scriptTimeout = std::chrono::seconds(15);
    std::vector<const char*> paths;
    bool bad = false;
    bool fullTeardown = kSanitized;
    for (int i = 1; i < argc && !bad; ++i) {
        if (qorex::tvxrun::parseVmOption(argc, argv, i, options, bad))
            continue;
        if (std::string_view(argv[i]) == "--full-teardown")
            fullTeardown = true;
        else if (!std::string_view(argv[i]).starts_with("--"))
            paths.push_back(argv[i]);
        else
            bad = true;
    }
    if (bad || paths.empty()) {
        std::fputs("usage: tvxrun [--verbose=WORDS] [--timeout SECONDS] [--gc=greedy] [--full-teardown] "
                   "PROGRAM.tvxs|PROGRAM.tvx "
                   "[BLOCK.tvxs|BLOCK.tvx ...]\n",
                   stderr);
        return 64;
    }
    std::string error;
    std::vector<std::vector<uint8_t>> blocks;
    for (const char* path : paths) {
        blocks.push_back(qorex::tvxrun::readProgram(path, &error));
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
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
