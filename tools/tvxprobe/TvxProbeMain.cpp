// tvxprobe [--debugger] [--verbose=WORDS] [--timeout SECONDS] [--gc=greedy] EXPRESSION:
// evaluates one call, construction or read on the builtin library, e.g.
// 'new Date(0).getTime()', and prints the result's string form, or the
// escaping error as "<ErrorClass> #<id>" (followed by its message with
// --debugger). The script time limit is 15 seconds unless --timeout gives
// another; --gc=greedy runs collection work on every allocation. Exit
// status: 0 a result, 1 a script error, 2 an expression that does not
// parse, 3 the heap limit was reached, 64 usage.

#include "gc/enter/HeapAbort.h"
#include "tools/tvxprobe/Prober.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    qorex::tvxrun::VmOptions options;
    options.scriptTimeout = std::chrono::seconds(15);
    bool withMessage = false;
    const char* expression = nullptr;
    bool bad = false;
    for (int i = 1; i < argc && !bad; ++i) {
        std::string_view a = argv[i];
        if (a == "--debugger")
            withMessage = true;
        else if (qorex::tvxrun::parseVmOption(argc, argv, i, options, bad))
            continue;
        else if (!expression && !a.starts_with("--"))
            expression = argv[i];
        else
            bad = true;
    }
    if (bad || !expression) {
        std::fputs("usage: tvxprobe [--debugger] [--verbose=WORDS] [--timeout SECONDS] [--gc=greedy] EXPRESSION\n", stderr);
        return 64;
    }
    // Not unwound by an abort: the aborted heap is never torn down.
    auto* prober = new qorex::tvxprobe::Prober(options);
    qorex::tvxrun::Outcome outcome;
    try {
        outcome = prober->evaluate(std::string_view(expression), withMessage);
    } catch (const KKgc::HeapAbort&) {
        KKgc::endProcessAfterHeapAbort("tvxprobe");
    }
    delete prober;
    if (outcome.kind == qorex::tvxrun::Outcome::Kind::BadProgram)
        std::fprintf(stderr, "tvxprobe: %s\n", outcome.text.c_str());
    else
        std::printf("%s\n", outcome.text.c_str());
    return outcome.exitCode();
}
