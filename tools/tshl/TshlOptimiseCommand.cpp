/*
 * Reads the two option words, builds the usage summary of the program, hands these to the
 * optimiser and prints the result as text. A bad option word ends the command before any optimiser
 * work, with the status its report gave. An output left empty by a successful run means that
 * nothing changed, so the input is printed in its place.
 */
#include "tools/tshl/TshlOptimiseCommand.h"

#include "render/3d/tshl/TshlOptimizer.h"
#include "render/3d/tshl/TshlProgramInfo.h"
#include "tools/tshl/TshlDisassembler.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tshltool {

namespace {

using namespace qorex::tools;

// The whole text has to be a number: "0x20001" drops its prefix and gives 131073, while "-1", a
// bare "0x" and a value over 32 bits give nothing.
std::optional<uint32_t> parseWord(std::string_view text)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops without an error at the first character that is no digit, so the comparison
    // with the end is what refuses "12z".
    if (text.empty() || ec != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The option word 'name', 0 when absent; nothing after reporting a bad value.
std::optional<uint32_t> optionWord(const ToolOptions& options, std::string_view name, int& status)
{
    const std::optional<std::string> text = options.value(name);
    if (!text)
        return 0;
    std::optional<uint32_t> word = parseWord(*text);
    if (!word)
        status = options.badValue(name, *text, "a 32-bit word, as 0x20001 or 131073");
    return word;
}

} // namespace

int runOptimiseCommand(const ToolOptions& options, std::span<const uint8_t> program)
{
    int status = 0;
    const std::optional<uint32_t> word = optionWord(options, "options", status);
    if (!word)
        return status;
    const std::optional<uint32_t> word2 = optionWord(options, "options2", status);
    if (!word2)
        return status;
    render::TshlProgramInfo summary;
    render::TshlProgramInfo::build(program, summary);
    std::vector<uint8_t> optimised;
    if (!render::TshlOptimizer::optimise(program, *word, *word2, summary, optimised))
        return fail(options.spec().name, "the optimiser refused the program");
    if (optimised.empty())
        std::printf("# no pass changed the program\n%s", disassembleTshl(program).c_str());
    else
        std::printf("%s", disassembleTshl(optimised).c_str());
    return 0;
}

} // namespace tshltool
