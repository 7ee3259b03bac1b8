// legacyprobe: runs a call script (tools/legacyprobe/ProbeScript.h) on the
// legacy engine's built-in classes and prints what its print lines print.

#include "base/WholeFile.h"
#include "base/commandline/ToolOptions.h"
#include "base/text/charsets/SystemCodePage.h"
#include "legacy/natives/NativeClassTable.h"
#include "player/bitmaps/legacyclasses/BitmapDataNatives.h"
#include "player/filters/legacyclasses/LegacyFilterClasses.h"
#include "tools/legacyprobe/PlayerProbe.h"
#include "tools/legacyprobe/ProbeScript.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <iterator>
#include <utility>
#include <string>
#include <string_view>

namespace {

constexpr qorex::tools::OptionSpec kOptions[] = {
    { "version", "N", "the content version the natives follow, 1..32 (default 10)" },
    { "case-sensitive", "", "names compare by case (the rules of version-7 content)" },
    { "use-code-page", "", "the player's use-code-page setting is on" },
    { "system-code-page", "NAME", "the system code page: single-byte, japanese, korean, traditional-chinese or simplified-chinese (default: the locale's)" },
    { "player", "", "run on a headless player: calls go through the player's call path, on the globals of its movie's context" },
    { "movie", "FILE", "with --player: a movie in the movie writer's text form (relative to the script's folder), shown for one frame; _root names its root clip" },
    { "png", "FILE", "with --movie: the stage as the next paint after the script shows it, written to FILE as a PNG" },
    { "display-list", "", "with --player: the stage's display list once the script has run, printed after the script's lines" },
};

constexpr std::string_view kExamples[] = {
    "legacyprobe --version 6 tests/tools/legacyprobe/scripts/numbers.txt",
    "legacyprobe --player tests/tools/legacyprobe/scripts/player.txt",
    "legacyprobe --player --movie boxes.qvxs --display-list --png stage.png tests/tools/legacyprobe/scripts/clips-v8.txt",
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
    if (options->has("system-code-page")) {
        const std::string name = options->value("system-code-page").value_or("");
        const std::pair<const char*, base::SystemCodePage> pages[] = {
            { "single-byte", base::SystemCodePage::SingleByte },
            { "japanese", base::SystemCodePage::Japanese },
            { "korean", base::SystemCodePage::Korean },
            { "traditional-chinese", base::SystemCodePage::TraditionalChinese },
            { "simplified-chinese", base::SystemCodePage::SimplifiedChinese },
        };
        const auto* found = std::find_if(std::begin(pages), std::end(pages), [&](const auto& page) { return name == page.first; });
        if (found == std::end(pages))
            return qorex::tools::usageError(kSpec.name, "unknown system code page: " + name);
        base::setSystemCodePage(found->second);
    }
    const std::optional<std::string> script = qorex::tools::readInputFile(kSpec.name, options->arguments()[0]);
    if (!script)
        return qorex::tools::kExitFailure;
    legacyprobe::ProbeOptions probe;
    if (options->has("movie")) {
        if (!options->has("player"))
            return qorex::tools::usageError(kSpec.name, "--movie needs --player");
        std::filesystem::path movie = options->value("movie").value_or("");
        if (movie.is_relative())
            movie = std::filesystem::path(options->arguments()[0]).parent_path() / movie;
        const std::optional<std::string> text = qorex::tools::readInputFile(kSpec.name, movie.string());
        if (!text)
            return qorex::tools::kExitFailure;
        probe.movieText = *text;
    }
    if (options->has("png") && !options->has("movie"))
        return qorex::tools::usageError(kSpec.name, "--png needs --movie");
    if (options->has("display-list") && !options->has("player"))
        return qorex::tools::usageError(kSpec.name, "--display-list needs --player");
    probe.picture = options->has("png");
    probe.displayList = options->has("display-list");
    probe.contentVersion = int32_t(version);
    probe.caseSensitive = options->has("case-sensitive");
    probe.useCodePage = options->has("use-code-page");
    // The player's classes that need no player answer straight as well.
    coreplayer::LegacyFilterClasses filterClasses;
    coreplayer::BitmapDataNatives bitmaps(nullptr);
    probe.bindClasses = [&](legacy::NativeClassTable& table) {
        filterClasses.serveWith([&table](uint32_t id, legacy::NativeHandler* handler) { table.bind(id, *handler); });
        table.bind(coreplayer::BitmapDataNatives::kClassId, bitmaps);
    };
    const legacyprobe::ProbeResult result = options->has("player") ? legacyprobe::runPlayerProbeScript(*script, probe)
                                                                    : legacyprobe::runProbeScript(*script, probe);
    std::fwrite(result.output.data(), 1, result.output.size(), stdout);
    if (!result.error.empty())
        return qorex::tools::fail(kSpec.name, options->arguments()[0] + ": " + result.error);
    if (probe.displayList) {
        const std::string listed = "display list\n" + result.displayList;
        std::fwrite(listed.data(), 1, listed.size(), stdout);
    }
    if (probe.picture) {
        const std::string path = options->value("png").value_or("");
        std::string reason;
        if (!base::writeWholeFile(path, result.png.data(), result.png.size(), reason))
            return qorex::tools::fail(kSpec.name, path + ": cannot write: " + reason);
    }
    return 0;
}
