// tvxprobe [--player [--content-version N]] [--debugger] [--verbose=WORDS] [--timeout SECONDS] [--gc=greedy] EXPRESSION:
// evaluates one call, construction or read on the builtin library, e.g.
// 'new Date(0).getTime()', and prints the result's string form, or the
// escaping error as "<ErrorClass> #<id>" (followed by its message with
// --debugger). The script time limit is 15 seconds unless --timeout gives
// another; --gc=greedy runs collection work on every allocation.
//
// --player evaluates on a headless player core with both library blocks
// (with --debugger its debugger object is made); it has no time limit.
// --content-version N (1 to 99) gives the probe movie that content version
// (32 without it).
// tvxprobe --player --constant N... prints the core's constant strings N,
// one per line, each in double quotes.
//
// Exit status: 0 a result, 1 a script error, 2 an expression that does not
// parse (or a constant index out of range), 3 the heap limit was reached, 64 usage.

#include "gc/enter/HeapAbort.h"
#include "tools/tvxprobe/Prober.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: tvxprobe [--player [--content-version N]] [--debugger] [--verbose=WORDS] [--timeout SECONDS] [--gc=greedy] EXPRESSION\n"
    "       tvxprobe --player --constant INDEX...\n";

bool parseIndex(const char* text, int64_t& out)
{
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || *end)
        return false;
    out = value;
    return true;
}

int printConstants(qorex::tvxprobe::Prober& prober, const std::vector<int64_t>& indexes)
{
    for (int64_t index : indexes) {
        qorex::tvxrun::Outcome outcome = prober.constantString(index);
        if (outcome.kind != qorex::tvxrun::Outcome::Kind::Returned) {
            std::fprintf(stderr, "tvxprobe: %s\n", outcome.text.c_str());
            return outcome.exitCode();
        }
        std::printf("\"%s\"\n", outcome.text.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qorex::tvxrun::VmOptions options;
    options.scriptTimeout = std::chrono::seconds(15);
    bool withMessage = false;
    bool player = false;
    bool constants = false;
    int32_t contentVersion = 32;
    bool versionGiven = false;
    std::vector<int64_t> indexes;
    const char* expression = nullptr;
    bool bad = false;
    for (int i = 1; i < argc && !bad; ++i) {
        std::string_view a = argv[i];
        int64_t index = 0;
        if (a == "--debugger")
            withMessage = true;
        else if (a == "--player")
            player = true;
        else if (a == "--content-version" && i + 1 < argc && parseIndex(argv[i + 1], index) && index >= 1 && index <= 99) {
            contentVersion = int32_t(index);
            versionGiven = true;
            ++i;
        } else if (a == "--constant")
            constants = true;
        else if (constants && parseIndex(argv[i], index))
            indexes.push_back(index);
        else if (qorex::tvxrun::parseVmOption(argc, argv, i, options, bad))
            continue;
        else if (!constants && !expression && !a.starts_with("--"))
            expression = argv[i];
        else
            bad = true;
    }
    if (constants && (!player || expression || indexes.empty()))
        bad = true;
    if (versionGiven && !player)
        bad = true;
    if (bad || (!expression && !constants)) {
        std::fputs(kUsage, stderr);
        return 64;
    }
    // Not unwound by an abort: the aborted heap is never torn down.
    qorex::tvxprobe::Prober* prober = player
        ? new qorex::tvxprobe::Prober(qorex::tvxprobe::PlayerProbe {withMessage, options.gcMode, "app:/probe.qvx", contentVersion})
        : new qorex::tvxprobe::Prober(options);
    qorex::tvxrun::Outcome outcome;
    try {
        if (constants) {
            int status = printConstants(*prober, indexes);
            delete prober;
            return status;
        }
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
