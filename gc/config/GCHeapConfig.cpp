/*
 * Fills in the page heap's settings: the constructor lays the environment's limits over the
 * defaults, and parseOption() then changes settings one option at a time. Plain flags are compared
 * whole. A value-taking option goes through matchValueOption(), which cuts out the text of the
 * value, and then through a lambda that converts it, tests its range and stores it. Storing comes
 * last, so a refused value leaves the earlier setting in place.
 */
#include "gc/config/GCHeapConfig.h"

#include "base/vmpi/VMPILog.h"

#include <cfloat>
#include <cstdio>
#include <string>

namespace KKgc {

namespace {

constexpr std::string_view kMemLimit = "-memlimit";
constexpr std::string_view kLoad = "-load";
constexpr std::string_view kLoadCeiling = "-loadCeiling";
constexpr std::string_view kGcWork = "-gcwork";

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '='; }

enum class ValueMatch { NoMatch, Value, Missing };

// Matches 'option' against a value-taking option 'name': the value follows
// after blanks or '=' characters, or is the next argument when the text is
// exactly the name.
ValueMatch matchValueOption(std::string_view option, std::string_view name, const char* nextArgument,
    std::string_view& value, bool& usedNext)
{
    // substr() clamps to the length of the option, so an option shorter than the name simply
    // compares unequal. Past this test the option is at least as long as the name, and the next
    // substr() cannot throw.
    if (option.substr(0, name.size()) != name)
        return ValueMatch::NoMatch;
    std::string_view rest = option.substr(name.size());
    if (rest.empty()) {
        if (!nextArgument)
            return ValueMatch::Missing;
        value = nextArgument;
        usedNext = true;
        return ValueMatch::Value;
    }
    // Any other character after the name makes it a different option: "-memlimits" leaves "s" here
    // and does not match "-memlimit".
    if (!isSeparator(rest.front()))
        return ValueMatch::NoMatch;
    while (!rest.empty() && isSeparator(rest.front()))
        rest.remove_prefix(1);
    // Separators with nothing behind them are a missing value even when there is a next argument:
    // "-memlimit=" never takes it.
    if (rest.empty())
        return ValueMatch::Missing;
    value = rest;
    return ValueMatch::Value;
}

// A number read with "%lf%n" that uses up the whole text.
bool parseWholeDouble(const std::string& text, double& out)
{
    int consumed = 0;
    // %n stores the number of characters read, so "0.25x" gives 4 against a size of 5 and is
    // refused. A trailing blank fails the same way.
    return sscanf(text.c_str(), "%lf%n", &out, &consumed) == 1 && size_t(consumed) == text.size();
}

} // namespace

GCHeapConfig::GCHeapConfig()
    : loadFactorLimitsMB { 10, 25, 50, 75, 150, 300, DBL_MAX }
{
    // Left unset on purpose of order: parsePageCount() writes it only when it returns true, and it
    // is read only then.
    uint32_t pages;
    if (const char* limit = VMPI_readEnvironment("KKGC_HEAP_LIMIT"); limit && parsePageCount(limit, pages))
        hardLimitPages = pages;
    if (const char* soft = VMPI_readEnvironment("KKGC_HEAP_SOFT_LIMIT"); soft && parsePageCount(soft, pages))
        softLimitPages = pages;
}

bool GCHeapConfig::parsePageCount(std::string_view text, uint32_t& pages)
{
    // Ten digits make at most 9,999,999,999, which the 64-bit sum holds without wrapping. Leading
    // zeros count towards the length, so eleven characters are refused whatever their number.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value < 1 || value > 0xFFFFFFFFu)
        return false;
    pages = uint32_t(value);
    return true;
}

// 'badValue' is only ever set to true here, so the caller has to start it at false.
bool GCHeapConfig::parseOption(std::string_view option, bool& badValue, const char* nextArgument, bool* usedNextArgument)
{
    bool usedNext = false;
    auto finish = [&](bool recognised) {
        if (usedNextArgument)
            *usedNextArgument = usedNext;
        return recognised;
    };

    if (option == "-memstats") {
        memStats = true;
        return finish(true);
    }
    if (option == "-memstats-verbose") {
        memStats = true;
        logHeapDetails = true;
        return finish(true);
    }
    if (option == "-eagersweep") {
        sweepEagerly = true;
        return finish(true);
    }

    // A value-taking option: false when 'name' does not match; a missing
    // value, or one 'apply' refuses, is a bad value.
    auto valueOption = [&](std::string_view name, auto apply) {
        std::string_view value;
        switch (matchValueOption(option, name, nextArgument, value, usedNext)) {
        case ValueMatch::Value:
            // A refused value that came from 'nextArgument' leaves usedNext true, so the caller is
            // still told that the argument was consumed.
            if (!apply(value))
                badValue = true;
            return true;
        case ValueMatch::Missing:
            badValue = true;
            return true;
        case ValueMatch::NoMatch:
            break;
        }
        return false;
    };
    // "-loadCeiling" before "-load": the shorter name is a prefix of it.
    if (valueOption(kLoadCeiling, [&](std::string_view value) {
            double ceiling;
            // The negated comparison also refuses a NaN, which "%lf" can read and which a plain
            // "ceiling < 1" would let through.
            if (!parseWholeDouble(std::string(value), ceiling) || !(ceiling >= 1))
                return false;
            loadFactorCeiling = ceiling;
            return true;
        }))
        return finish(true);
    if (valueOption(kLoad, [&](std::string_view value) { return parseLoad(value); }))
        return finish(true);
    if (valueOption(kGcWork, [&](std::string_view value) {
            double share;
            if (!parseWholeDouble(std::string(value), share) || !(share > 0 && share <= 1))
                return false;
            collectionTimeShare = share;
            return true;
        }))
        return finish(true);
    if (valueOption(kMemLimit, [&](std::string_view value) {
            uint32_t pages;
            if (!parsePageCount(value, pages))
                return false;
            hardLimitPages = pages;
            return true;
        }))
        return finish(true);
    usedNext = false;
    return finish(false);
}

// L1,C1,L2,C2,...,Ln: validated as a whole before anything is applied.
bool GCHeapConfig::parseLoad(std::string_view valueView)
{
    std::string value(valueView);
    double loads[kLoadFactorCount];
    double limits[kLoadFactorCount];
    int count = 0;
    size_t pos = 0;
    for (;;) {
        // The arrays are full, yet the text goes on: an eighth load is refused before it can be
        // written past their end.
        if (count == kLoadFactorCount)
            return false;
        const char* at = value.c_str() + pos;
        double load, limit;
        int consumed = 0;
        // Reads one load and limit pair. For "3,10,2" the first pass takes "3,10" and moves pos
        // from 0 to 4, then steps over the comma to 5. There only "2" is left, so this scan
        // returns 1 and the one below takes it as the final load.
        if (sscanf(at, "%lf,%lf%n", &load, &limit, &consumed) == 2) {
            if (!(load > 1) || !(limit >= 0))
                return false;
            loads[count] = load;
            limits[count] = limit;
            ++count;
            pos += size_t(consumed);
            if (pos == value.size())
                break;
            if (value[pos] != ',')
                return false;
            ++pos;
            continue;
        }
        consumed = 0;
        // A load without a limit is accepted only as the end of the text. After a trailing comma,
        // as in "3,10,", nothing is left to read and the whole value is refused.
        if (sscanf(at, "%lf%n", &load, &consumed) == 1 && pos + size_t(consumed) == value.size() && load > 1) {
            loads[count] = load;
            limits[count] = DBL_MAX;
            ++count;
            break;
        }
        return false;
    }
    limits[count - 1] = DBL_MAX;   // the last load covers every larger heap
    // Entries from 'count' on keep their earlier values. After "3,10,2" entry 0 is 3 up to 10 and
    // entry 1 is 2 with the limit DBL_MAX.
    for (int i = 0; i < count; ++i) {
        loadFactors[i] = loads[i];
        loadFactorLimitsMB[i] = limits[i];
    }
    return true;
}

} // namespace KKgc
