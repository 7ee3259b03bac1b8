// tvxprobe [--player [--content-version N]] [--debugger] [--verbose WORDS] [--timeout SECONDS] [--gc greedy] EXPRESSION:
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
// parse (or a constant index out of range) or a usage error, 3 the heap
// limit was reached.

#include "base/commandline/ToolOptions.h"
#include "gc/heap/HeapAbort.h"
#include "tools/tvxprobe/Prober.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr qorex::tools::OptionSpec kOptions[] = {
    { "player", "", "evaluate on a headless player core with both library blocks (no time limit)" },
    { "content-version", "N", "the probe movie's content version with --player, 1 to 99 (default: 32)" },
    { "debugger", "", "follow an error with its message (with --player, make the debugger object)" },
    { "constant", "", "with --player: the arguments are indexes of the core's constant strings to print" },
};

constexpr std::string_view kExamples[] = {
    "tvxprobe 'new Date(0).getTime()'",
    "tvxprobe --player 'zolvo.xml.XMLNodeType.CDATA_NODE'",
    "tvxprobe --player --constant 0 22",
};

constexpr qorex::tools::ToolSpec kSpec {
    .name = "tvxprobe",
    .arguments = "EXPRESSION | --player --constant INDEX...",
    .about = "Evaluates one call, construction or read on the builtin library ('new Date(0).getTime()') and prints\n"
             "the result's string form, or the escaping error as \"<ErrorClass> #<id>\".",
    .examples = kExamples,
    .options = kOptions,
    .sharedOptions = qorex::tvxrun::kVmOptions,
};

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
    const bool withMessage = command->has("debugger");
    const bool player = command->has("player");
    const bool constants = command->has("constant");
    int64_t contentVersion = 32;
    if (!command->integer("content-version", 1, 99, contentVersion, status))
        return status;
    auto usageError = [&](const char* why) { return qorex::tools::usageError(kSpec.name, why); };
    if (command->has("content-version") && !player)
        return usageError("--content-version needs --player");
    std::vector<int64_t> indexes;
    const char* expression = nullptr;
    if (constants) {
        if (!player)
            return usageError("--constant needs --player");
        for (const std::string& a : command->arguments()) {
            int64_t index = 0;
            if (!parseIndex(a.c_str(), index))
                return usageError(("'" + a + "' is not a constant index").c_str());
            indexes.push_back(index);
        }
    } else if (command->arguments().size() != 1) {
        return usageError("give one expression (quote it)");
    } else {
        expression = command->arguments()[0].c_str();
    }
    // Not unwound by an abort: the aborted heap is never torn down.
    qorex::tvxprobe::Prober* prober = player
        ? new qorex::tvxprobe::Prober(qorex::tvxprobe::PlayerProbe {withMessage, options.gcMode, "app:/probe.qvx", int32_t(contentVersion)})
        : new qorex::tvxprobe::Prober(options);
    qorex::tvxrun::Outcome outcome;
    try {
        if (constants) {
            status = printConstants(*prober, indexes);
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

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
