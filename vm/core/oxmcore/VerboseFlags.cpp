/*
 * Splits comma-separated option text and turns the items into verbose settings or a list of rules.
 * Both parsers go through forEachListItem, which hands out views into the caller's text, so
 * whatever they keep is copied into a std::string.
 */
#include "vm/core/oxmcore/VerboseFlags.h"

namespace qorex {

namespace {

// Calls 'visit' with each comma-separated item, double quotes around it skipped.
template<class Visit>
void forEachListItem(std::string_view text, Visit&& visit)
{
    // Empty text gives no item, and neither does the end after a last comma: "a,," visits "a" and
    // one empty item.
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // The size test stops a lone quote from counting as both opening and closing. Commas are
        // split first, so quotes do not protect them: "a,b" in quotes becomes two items that each
        // keep one quote.
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
            item = item.substr(1, item.size() - 2);
        visit(item);
    }
}

} // namespace

VerboseWords parseVerboseWords(std::string_view text)
{
    struct Word { std::string_view word; uint32_t flag; bool VerboseWords::*option; };
    static constexpr Word kWords[] = {
        { "parse", VerboseFlag::kParse, nullptr }, { "verify", VerboseFlag::kVerify, nullptr },
        { "interp", VerboseFlag::kInterp, nullptr }, { "traits", VerboseFlag::kTraits, nullptr },
        { "builtins", VerboseFlag::kBuiltins, nullptr }, { "execpolicy", VerboseFlag::kExecPolicy, nullptr },
        { "memstats", 0, &VerboseWords::memStats }, { "sweep", 0, &VerboseWords::sweepReport },
        { "occupancy", 0, &VerboseWords::occupancyReport },
    };
    VerboseWords result;
    forEachListItem(text, [&](std::string_view item) {
        bool matched = false;
        for (const Word& w : kWords) {
            // Prefix match, and the first word in table order wins: "parser" counts as "parse",
            // while "par" matches nothing.
            if (item.substr(0, w.word.size()) == w.word) {
                result.flags |= w.flag;
                if (w.option)
                    result.*(w.option) = true;
                matched = true;
                break;
            }
        }
        // An empty item matches no word either, so "parse,,verify" sets hasUnmatched with an empty
        // text; the flag tells this from no unmatched item.
        if (!matched) {
            result.unmatched = std::string(item);
            result.hasUnmatched = true;
        }
    });
    return result;
}

std::vector<std::string> verboseOnlyRuleItems(std::string_view rules)
{
    std::vector<std::string> items;
    forEachListItem(rules, [&](std::string_view item) {
        if (!item.empty())
            items.emplace_back(item);
    });
    return items;
}

} // namespace qorex
