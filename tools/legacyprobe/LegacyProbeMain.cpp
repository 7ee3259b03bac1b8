// legacyprobe: runs a call script (tools/legacyprobe/ProbeScript.h) on the
// legacy engine's built-in classes and prints what its print lines print.

#include "base/commandline/ToolOptions.h"
#include "tools/legacyprobe/PlayerProbe.h"
#include "tools/legacyprobe/ProbeScript.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr qorex::tools::OptionSpec kOptions[] = {
    { "version", "N", "the content version the natives follow, 1..32 (default 10)" },
    { "case-sensitive", "", "names compare by case (the rules of version-7 content)" },
    { "player", "", "run on a headless player: calls go through the player's call path, on the globals of its movie's context" },
};

constexpr std::string_view kExamples[] = {
    "legacyprobe --version 6 tests/tools/legacyprobe/scripts/numbers.txt",
    "legacyprobe --player tests/tools/legacyprobe/scripts/player.txt",
};

constexpr qorex::tools::ToolSpec kSpec {
    .name = "legacyprobe",
    .arguments = "SCRIPT",
    .about = "Runs a call script on the legacy engine's built-in classes: lines 'v = new Name args',\n"
             "'v = call v.name args', 'v = get v.name', 'v = native C I', 'set v.name x' and 'print v', which prints the value's\n"
             "type code and text.",
    .examples = kExamples,
    .options = kOptions,
    .minArguments = 1,
    .maxArguments = 1,
};

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    const std::optional<qorex::tools::ToolOptions> options = qorex::tools::ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return status;
    int64_t version = 10;
    if (!options->integer("version", 1, 32, version, status))
        return status;
    const std::optional<std::string> script = qorex::tools::readInputFile(kSpec.name, options->arguments()[0]);
    if (!script)
        return qorex::tools::kExitFailure;
    legacyprobe::ProbeOptions probe;
    probe.contentVersion = int32_t(version);
    probe.caseSensitive = options->has("case-sensitive");
    const legacyprobe::ProbeResult result = options->has("player") ? legacyprobe::runPlayerProbeScript(*script, probe)
                                                                    : legacyprobe::runProbeScript(*script, probe);
    std::fwrite(result.output.data(), 1, result.output.size(), stdout);
    if (!result.error.empty())
        return qorex::tools::fail(kSpec.name, options->arguments()[0] + ": " + result.error);
    return 0;
}
